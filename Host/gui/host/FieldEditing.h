// Choosing fields from the keyboard and by double-click, through the settings view's own controls.
#pragma once

#include <QObject>

namespace AppKit {
class Button;
class TableView;
}  // namespace AppKit

namespace QtMirror {
class Mirror;
}

namespace GuiHost {

/// The settings view's field controls that the keyboard works.
struct FieldControls {
    AppKit::TableView* available = nullptr;
    AppKit::TableView* chosen = nullptr;
    AppKit::Button* copyClear = nullptr;
};

/// Watches the mirrors of the two field tables and turns keys into what a user does with the
/// mouse, so that the model decides as it does for a mouse:
/// - Return, Enter or a double-click on available fields drags them to the end of the chosen list;
///   Return and Enter on fields that are all chosen already go on to the settings view (Export);
/// - Delete or Backspace in the chosen list clears the selected fields with the copy/clear button,
///   after selecting them again so that the button clears;
/// - Alt+Up and Alt+Down drag the selected chosen fields one row up or down.
class FieldEditing final : public QObject {
public:
    FieldEditing(QtMirror::Mirror& mirror, const FieldControls& controls, QObject* parent = nullptr);

    /// Adds the selected available fields at the end of the chosen list; false when there is none
    /// that is not chosen yet.
    bool addSelected();
    /// Clears the selected chosen fields; false when none is selected.
    bool removeSelected();
    /// Moves the selected chosen fields one row (up: -1, down: +1); false when none is selected.
    bool moveSelected(int by);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtMirror::Mirror& mMirror;
    FieldControls mControls;
};

}  // namespace GuiHost
