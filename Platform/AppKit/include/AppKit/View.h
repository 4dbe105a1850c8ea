// Views: a tree of rectangles with identifiers; boxes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AppKit/Event.h"
#include "AppKit/InterfaceProperties.h"
#include "Foundation/Object.h"

namespace AppKit {

class Window;

/// A rectangle in its superview's coordinates, origin top left, in points.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const Rect&) const = default;
};

/// A view. Views do not own each other: the loaded interface description (or the host) owns them;
/// subviews and superview are plain links.
class View : public Foundation::Object {
public:
    const std::string& identifier() const { return mIdentifier; }
    void setIdentifier(std::string identifier) { mIdentifier = std::move(identifier); }
    const Rect& frame() const { return mFrame; }
    void setFrame(const Rect& frame);
    bool isHidden() const { return mHidden; }
    void setHidden(bool hidden);

    const std::vector<View*>& subviews() const { return mSubviews; }
    View* superview() const { return mSuperview; }
    /// Adds view as the last subview (taking it from a former superview or window); refuses this
    /// view and its ancestors.
    void addSubview(View* view);
    void removeFromSuperview();
    /// The first view of this subtree, this one included, with that identifier.
    View* findViewWithIdentifier(std::string_view identifier);

    /// The window whose content holds this view, or none.
    Window* window() const;

    /// Redraws now: tells the display observers.
    void display();

    /// Offers a key equivalent to the shown subviews in turn; true when one handled it.
    virtual bool performKeyEquivalent(const Event& event);

    /// The properties an interface description may set on this class: "identifier", "hidden".
    virtual const PropertyTable& interfaceProperties() const;

    ~View() override;

protected:
    /// Tells the display observers that this view's state changed.
    void didChange();
    /// Sets member to value and tells the display observers, when that changes it.
    template <class T, class U>
    void changeAndNotify(T& member, U&& value) {
        if (member == value) return;
        member = std::forward<U>(value);
        didChange();
    }

private:
    friend class Window;
    std::string mIdentifier;
    Rect mFrame;
    bool mHidden = false;
    std::vector<View*> mSubviews;
    View* mSuperview = nullptr;
    Window* mWindowAsContent = nullptr;
};

/// A titled box that groups views.
class Box : public View {
public:
    const std::string& title() const { return mTitle; }
    void setTitle(std::string title);
    /// Adds "title".
    const PropertyTable& interfaceProperties() const override;

private:
    std::string mTitle;
};

}  // namespace AppKit
