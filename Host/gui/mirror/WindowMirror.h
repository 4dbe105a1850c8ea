// The mirror of a model window: a dialog around its content view, shown and hidden as the model says.
#pragma once

#include <QDialog>

namespace AppKit {
class Window;
}

namespace QtMirror {

class Mirror;

/// Shown while the model window is visible; window-modal over its parent while attached as a
/// sheet. Only the model closes it: Escape and the window's close button do nothing.
class WindowMirror final : public QDialog {
public:
    WindowMirror(Mirror& mirror, AppKit::Window& window, QWidget* parent);

    AppKit::Window& window() const { return mWindow; }
    /// Shows the window's title and visibility, and its modality while it is a sheet.
    void refresh();

    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppKit::Window& mWindow;
};

}  // namespace QtMirror
