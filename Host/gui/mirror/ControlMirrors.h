// Mirrors of controls: push buttons, check boxes, pop-up buttons, text fields and progress bars.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "mirror/ViewMirror.h"

namespace AppKit {
class Button;
class PopUpButton;
class ProgressIndicator;
class TextField;
}  // namespace AppKit

namespace QtMirror {

/// A push button: title and enabled state; a click is the model button's performClick.
class ButtonMirror final : public QPushButton, public ViewMirror {
public:
    ButtonMirror(AppKit::Button& button, QWidget* parent);
    QWidget& widget() override { return *this; }

protected:
    void refreshState() override;

private:
    AppKit::Button& mButton;
};

/// A check box: title, enabled state and state. The widget never flips itself: a click goes to
/// performClick and the box then shows the model's state.
class CheckBoxMirror final : public QCheckBox, public ViewMirror {
public:
    CheckBoxMirror(AppKit::Button& button, QWidget* parent);
    QWidget& widget() override { return *this; }
    Qt::Orientations stretches() const override { return Qt::Horizontal; }

protected:
    void refreshState() override;
    void nextCheckState() override;

private:
    AppKit::Button& mButton;
};

/// A pop-up button: its items, the selected one and the enabled state; the user's choice goes to
/// chooseItemAtIndex. It needs the width of its longest item.
class PopUpMirror final : public QComboBox, public ViewMirror {
public:
    PopUpMirror(AppKit::PopUpButton& popUp, QWidget* parent);
    QWidget& widget() override { return *this; }

protected:
    void refreshState() override;

private:
    AppKit::PopUpButton& mPopUp;
};

/// A text field: a line of plain text (never markup).
class TextFieldMirror final : public QLabel, public ViewMirror {
public:
    TextFieldMirror(AppKit::TextField& field, QWidget* parent);
    QWidget& widget() override { return *this; }
    Qt::Orientations stretches() const override { return Qt::Horizontal; }

protected:
    void refreshState() override;

private:
    AppKit::TextField& mField;
};

/// A progress bar: indeterminate, or the value between the minimum and the maximum.
class ProgressMirror final : public QProgressBar, public ViewMirror {
public:
    /// The bar's integer scale; the model's doubles map onto 0...kSteps.
    static constexpr int kSteps = 10000;

    ProgressMirror(AppKit::ProgressIndicator& indicator, QWidget* parent);
    QWidget& widget() override { return *this; }
    Qt::Orientations stretches() const override { return Qt::Horizontal; }

protected:
    void refreshState() override;

private:
    AppKit::ProgressIndicator& mIndicator;
};

}  // namespace QtMirror
