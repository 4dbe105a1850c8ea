// Controls, buttons, pop-up buttons and text fields.
#include "AppKit/Control.h"

namespace AppKit {

void Control::setTag(std::int32_t tag) { changeAndNotify(mTag, tag); }

void Control::setEnabled(bool enabled) { changeAndNotify(mEnabled, enabled); }

// The result is the target's own answer from performAction, which gets this control as the sender.
// With no target or an empty action name nothing is sent and the result is false. The enabled
// state is not looked at here: performClick and chooseItemAtIndex check it before they call this.
bool Control::sendAction() {
    if (mTarget == nullptr || mAction.empty()) return false;
    return mTarget->performAction(mAction, this);
}

const PropertyTable& Control::interfaceProperties() const {
    // Built once, on the first call, and linked to View's table. The casts to Control hold because
    // the loader takes the table from the very object it then applies the entries to.
    static const PropertyTable table(&View::interfaceProperties(), {
        {"tag", [](Foundation::Object& o, const PropertyValue& v) { static_cast<Control&>(o).setTag(v.integer()); }},
        {"enabled",
         [](Foundation::Object& o, const PropertyValue& v) { static_cast<Control&>(o).setEnabled(v.boolean()); }},
    });
    return table;
}

void Button::setTitle(std::string title) { changeAndNotify(mTitle, std::move(title)); }

void Button::setState(ControlState state) { changeAndNotify(mState, state); }

void Button::setButtonType(ButtonType type) { changeAndNotify(mButtonType, type); }

void Button::performClick() {
    if (!isEnabled()) return;
    // The state flips before the action goes out, so a target that reads it sees the new value: a
    // switch that was On is already Off.
    if (mButtonType == ButtonType::Switch) {
        setState(mState == ControlState::On ? ControlState::Off : ControlState::On);
    }
    sendAction();
}

const PropertyTable& Button::interfaceProperties() const {
    static const PropertyTable table(&Control::interfaceProperties(), {
        {"title", [](Foundation::Object& o, const PropertyValue& v) { static_cast<Button&>(o).setTitle(v.text()); }},
        {"state",
         [](Foundation::Object& o, const PropertyValue& v) {
             const std::int32_t state = v.integer();
             // Without this check the conversion below would turn a 2 into Off, since it tells
             // only 1 from the rest.
             if (state != 0 && state != 1) v.reject("must be 0 or 1");
             static_cast<Button&>(o).setState(state == 1 ? ControlState::On : ControlState::Off);
         }},
        {"buttonType",
         [](Foundation::Object& o, const PropertyValue& v) {
             const std::string type = v.string();
             if (type != "push" && type != "switch") v.reject("must be \"push\" or \"switch\"");
             static_cast<Button&>(o).setButtonType(type == "switch" ? ButtonType::Switch : ButtonType::MomentaryPush);
         }},
    });
    return table;
}

void PopUpButton::removeAllItems() {
    // With no items and no selection nothing would change, so no notice is sent.
    if (mItems.empty() && mSelected == -1) return;
    mItems.clear();
    mSelected = -1;
    didChange();
}

// Adding leaves the selection alone: the first item of an empty pop-up stays unselected until
// selectItemAtIndex is called.
void PopUpButton::addItemWithTitle(std::string title) {
    mItems.push_back(MenuItem{std::move(title), 0});
    didChange();
}

MenuItem* PopUpButton::itemAtIndex(std::int32_t index) {
    // The value -1 stands for no selection and gives null here, which selectedItem relies on.
    if (index < 0 || index >= numberOfItems()) return nullptr;
    // The pointer leads into mItems, so removeAllItems leaves it dangling.
    return &mItems[static_cast<std::size_t>(index)];
}

MenuItem* PopUpButton::lastItem() { return mItems.empty() ? nullptr : &mItems.back(); }

// Passing -1 clears the selection. With three items, -1 to 2 are accepted and 3 is ignored.
void PopUpButton::selectItemAtIndex(std::int32_t index) {
    // An index past the items selects nothing new; the selection stays.
    if (index < -1 || index >= numberOfItems()) return;
    changeAndNotify(mSelected, index);
}

MenuItem* PopUpButton::selectedItem() { return itemAtIndex(mSelected); }

void PopUpButton::synchronizeTitleAndSelectedItem() {
    const MenuItem* item = selectedItem();
    setTitle(item != nullptr ? item->title : std::string());
}

void PopUpButton::chooseItemAtIndex(std::int32_t index) {
    // A user can choose only an item that is there, and only in an enabled pop-up.
    if (!isEnabled() || itemAtIndex(index) == nullptr) return;
    // Selection and title are brought up to date before the action, so the target sees the new
    // choice. Choosing the item already selected still sends the action.
    selectItemAtIndex(index);
    synchronizeTitleAndSelectedItem();
    sendAction();
}

void TextField::setStringValue(std::string value) { changeAndNotify(mStringValue, std::move(value)); }

const PropertyTable& TextField::interfaceProperties() const {
    static const PropertyTable table(&Control::interfaceProperties(), {
        {"stringValue",
         [](Foundation::Object& o, const PropertyValue& v) { static_cast<TextField&>(o).setStringValue(v.text()); }},
    });
    return table;
}

}  // namespace AppKit
