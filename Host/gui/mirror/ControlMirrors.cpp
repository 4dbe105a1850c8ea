// Control mirrors: each shows its model control and hands the user's input to it.
#include "mirror/ControlMirrors.h"

#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "AppKit/Control.h"
#include "AppKit/ProgressIndicator.h"

namespace QtMirror {

ButtonMirror::ButtonMirror(AppKit::Button& button, QWidget* parent)
    : QPushButton(parent), ViewMirror(button), mButton(button) {
    // Return belongs to the settings view's key equivalents, not to whichever button has focus.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] {
        mButton.performClick();
        refresh();
    });
}

void ButtonMirror::refreshState() {
    setText(titleText(mButton.title()));
    setEnabled(mButton.isEnabled());
}

CheckBoxMirror::CheckBoxMirror(AppKit::Button& button, QWidget* parent)
    : QCheckBox(parent), ViewMirror(button), mButton(button) {}

void CheckBoxMirror::refreshState() {
    setText(titleText(mButton.title()));
    setEnabled(mButton.isEnabled());
    setChecked(mButton.state() != AppKit::ControlState::Off);
}

void CheckBoxMirror::nextCheckState() {
    mButton.performClick();
    refresh();
}

PopUpMirror::PopUpMirror(AppKit::PopUpButton& popUp, QWidget* parent)
    : QComboBox(parent), ViewMirror(popUp), mPopUp(popUp) {
    setSizeAdjustPolicy(AdjustToContents);
    // activated is the user's choice only; programmatic changes do not send it.
    connect(this, &QComboBox::activated, this, [this](int index) {
        mPopUp.chooseItemAtIndex(index);
        refresh();
    });
}

void PopUpMirror::refreshState() {
    const QSignalBlocker blocker(this);
    const std::vector<AppKit::MenuItem>& items = mPopUp.items();
    bool same = count() == static_cast<int>(items.size());
    for (int i = 0; same && i < count(); ++i) same = itemText(i) == QString::fromStdString(items[i].title);
    if (!same) {
        clear();
        for (const AppKit::MenuItem& item : items) addItem(QString::fromStdString(item.title));
    }
    setCurrentIndex(mPopUp.indexOfSelectedItem());
    setEnabled(mPopUp.isEnabled());
}

TextFieldMirror::TextFieldMirror(AppKit::TextField& field, QWidget* parent)
    : QLabel(parent), ViewMirror(field), mField(field) {
    // Texts may come from photos' metadata: never read them as markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TextFieldMirror::refreshState() {
    setText(QString::fromStdString(mField.stringValue()));
    setEnabled(mField.isEnabled());
}

ProgressMirror::ProgressMirror(AppKit::ProgressIndicator& indicator, QWidget* parent)
    : QProgressBar(parent), ViewMirror(indicator), mIndicator(indicator) {
    setTextVisible(false);
}

void ProgressMirror::refreshState() {
    if (mIndicator.isIndeterminate()) {
        setRange(0, 0);  // Qt's busy bar
        return;
    }
    setRange(0, kSteps);
    const double span = mIndicator.maxValue() - mIndicator.minValue();
    double fraction = span > 0 ? (mIndicator.doubleValue() - mIndicator.minValue()) / span : 0.0;
    fraction = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // QProgressBar paints at once whenever its bar moves a pixel; the mirror set paces paintings
    // instead. Turning updates back on marks the bar for the next painting.
    const bool painting = updatesEnabled();
    setUpdatesEnabled(false);
    setValue(static_cast<int>(std::lround(fraction * kSteps)));
    setUpdatesEnabled(painting);
}

}  // namespace QtMirror
