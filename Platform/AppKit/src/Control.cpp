// Controls, buttons, pop-up buttons and text fields.
#include "AppKit/Control.h"

namespace AppKit {

void Control::setTag(std::int32_t tag) {
    if (mTag == tag) return;
    mTag = tag;
    didChange();
}

void Control::setEnabled(bool enabled) {
    if (mEnabled == enabled) return;
    mEnabled = enabled;
    didChange();
}

bool Control::sendAction() {
    if (mTarget == nullptr || mAction.empty()) return false;
    return mTarget->performAction(mAction, this);
}

void Button::setTitle(std::string title) {
    if (mTitle == title) return;
    mTitle = std::move(title);
    didChange();
}

void Button::setState(ControlState state) {
    if (mState == state) return;
    mState = state;
    didChange();
}

void Button::setButtonType(ButtonType type) {
    if (mButtonType == type) return;
    mButtonType = type;
    didChange();
}

void Button::performClick() {
    if (!isEnabled()) return;
    if (mButtonType == ButtonType::Switch) {
        setState(mState == ControlState::On ? ControlState::Off : ControlState::On);
    }
    sendAction();
}

void PopUpButton::removeAllItems() {
    if (mItems.empty() && mSelected == -1) return;
    mItems.clear();
    mSelected = -1;
    didChange();
}

void PopUpButton::addItemWithTitle(std::string title) {
    mItems.push_back(MenuItem{std::move(title), 0});
    didChange();
}

MenuItem* PopUpButton::itemAtIndex(std::int32_t index) {
    if (index < 0 || index >= numberOfItems()) return nullptr;
    return &mItems[static_cast<std::size_t>(index)];
}

MenuItem* PopUpButton::lastItem() { return mItems.empty() ? nullptr : &mItems.back(); }

void PopUpButton::selectItemAtIndex(std::int32_t index) {
    // An index past the items selects nothing new; the selection stays.
    if (index < -1 || index >= numberOfItems()) return;
    if (mSelected == index) return;
    mSelected = index;
    didChange();
}

MenuItem* PopUpButton::selectedItem() { return itemAtIndex(mSelected); }

void PopUpButton::synchronizeTitleAndSelectedItem() {
    const MenuItem* item = selectedItem();
    setTitle(item != nullptr ? item->title : std::string());
}

void PopUpButton::chooseItemAtIndex(std::int32_t index) {
    // A user can choose only an item that is there, and only in an enabled pop-up.
    if (!isEnabled() || itemAtIndex(index) == nullptr) return;
    selectItemAtIndex(index);
    synchronizeTitleAndSelectedItem();
    sendAction();
}

void TextField::setStringValue(std::string value) {
    if (mStringValue == value) return;
    mStringValue = std::move(value);
    didChange();
}

}  // namespace AppKit
