// Controls: target and action, tag, enabled state; buttons, check boxes, pop-up buttons, text fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AppKit/View.h"

namespace AppKit {

/// A view that sends its action (a name such as "clickedCopyAll:") to its target.
class Control : public View {
public:
    Foundation::Object* target() const { return mTarget; }
    void setTarget(Foundation::Object* target) { mTarget = target; }
    const std::string& action() const { return mAction; }
    void setAction(std::string action) { mAction = std::move(action); }
    std::int32_t tag() const { return mTag; }
    void setTag(std::int32_t tag);
    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled);
    /// Sends the action to the target with this control as sender; false when there is no target
    /// or the target does not answer the action.
    bool sendAction();
    /// Adds "tag" and "enabled".
    const PropertyTable& interfaceProperties() const override;

private:
    Foundation::Object* mTarget = nullptr;
    std::string mAction;
    std::int32_t mTag = 0;
    bool mEnabled = true;
};

enum class ControlState : std::int32_t { Off = 0, On = 1 };
enum class ButtonType { MomentaryPush, Switch };

/// A push button or a check box (ButtonType::Switch).
class Button : public Control {
public:
    const std::string& title() const { return mTitle; }
    void setTitle(std::string title);
    ControlState state() const { return mState; }
    void setState(ControlState state);
    ButtonType buttonType() const { return mButtonType; }
    void setButtonType(ButtonType type);
    /// What a user's click does: nothing when disabled; a check box flips its state; then the action is sent.
    virtual void performClick();
    /// Adds "title", "state" (0 or 1) and "buttonType" ("push" or "switch").
    const PropertyTable& interfaceProperties() const override;

private:
    std::string mTitle;
    ControlState mState = ControlState::Off;
    ButtonType mButtonType = ButtonType::MomentaryPush;
};

/// An item of a pop-up button's menu.
struct MenuItem {
    std::string title;
    std::int32_t tag = 0;
};

/// A pop-up button: a menu of items, one selected; its title follows the selection when synchronised.
class PopUpButton : public Button {
public:
    // Virtual so that a test can stand in a pop-up that misbehaves.
    virtual void removeAllItems();
    virtual std::int32_t numberOfItems() const { return static_cast<std::int32_t>(mItems.size()); }
    virtual void addItemWithTitle(std::string title);
    MenuItem* itemAtIndex(std::int32_t index);
    virtual MenuItem* lastItem();
    const std::vector<MenuItem>& items() const { return mItems; }
    /// Selects the item at index (-1: none); an index past the items leaves the selection.
    virtual void selectItemAtIndex(std::int32_t index);
    std::int32_t indexOfSelectedItem() const { return mSelected; }
    virtual MenuItem* selectedItem();
    /// Sets the title to the selected item's.
    virtual void synchronizeTitleAndSelectedItem();
    /// What a user's choice in the menu does: selects the item, synchronises the title, sends the action.
    /// Nothing in a disabled pop-up or for an index past the items.
    void chooseItemAtIndex(std::int32_t index);
    /// A click on a pop-up opens its menu; it neither flips a state nor sends the action.
    void performClick() override {}

private:
    std::vector<MenuItem> mItems;
    std::int32_t mSelected = -1;
};

/// A text field: a line of text.
class TextField : public Control {
public:
    const std::string& stringValue() const { return mStringValue; }
    void setStringValue(std::string value);
    /// Adds "stringValue".
    const PropertyTable& interfaceProperties() const override;

private:
    std::string mStringValue;
};

}  // namespace AppKit
