// Views: the view tree, its links to windows, key equivalents; boxes.
#include "AppKit/View.h"

#include <algorithm>

#include "AppKit/Window.h"
#include "Notify.h"

namespace AppKit {

namespace {

void eraseSubview(std::vector<View*>& subviews, const View* view) {
    subviews.erase(std::remove(subviews.begin(), subviews.end(), view), subviews.end());
}

}  // namespace

View::~View() {
    // Links are raw, so whatever still points here is unhooked; observers are not told during teardown.
    if (mSuperview != nullptr) eraseSubview(mSuperview->mSubviews, this);
    for (View* subview : mSubviews) subview->mSuperview = nullptr;
    if (mWindowAsContent != nullptr) mWindowAsContent->setContentView(nullptr);
}

void View::setFrame(const Rect& frame) { changeAndNotify(mFrame, frame); }

void View::setHidden(bool hidden) { changeAndNotify(mHidden, hidden); }

void View::addSubview(View* view) {
    if (view == nullptr) return;
    // A view cannot hold itself or one of its ancestors: the tree would become a cycle.
    for (const View* ancestor = this; ancestor != nullptr; ancestor = ancestor->mSuperview) {
        if (ancestor == view) return;
    }
    if (view->mWindowAsContent != nullptr) view->mWindowAsContent->setContentView(nullptr);
    view->removeFromSuperview();
    mSubviews.push_back(view);
    view->mSuperview = this;
    didChange();
}

void View::removeFromSuperview() {
    View* superview = mSuperview;
    if (superview == nullptr) return;
    eraseSubview(superview->mSubviews, this);
    mSuperview = nullptr;
    superview->didChange();
}

View* View::findViewWithIdentifier(std::string_view identifier) {
    if (mIdentifier == identifier) return this;
    for (View* subview : mSubviews) {
        if (View* found = subview->findViewWithIdentifier(identifier)) return found;
    }
    return nullptr;
}

Window* View::window() const {
    const View* root = this;
    while (root->mSuperview != nullptr) root = root->mSuperview;
    return root->mWindowAsContent;
}

void View::display() { detail::notifyDisplayView(*this); }

bool View::performKeyEquivalent(const Event& event) {
    // A handler may rearrange the tree, so the subviews are walked from a copy.
    const std::vector<View*> subviews = mSubviews;
    for (View* subview : subviews) {
        // Hidden views take no input.
        if (subview->isHidden()) continue;
        if (subview->performKeyEquivalent(event)) return true;
    }
    return false;
}

const PropertyTable& View::interfaceProperties() const {
    static const PropertyTable table(nullptr, {
        {"identifier",
         [](Foundation::Object& o, const PropertyValue& v) { static_cast<View&>(o).setIdentifier(v.string()); }},
        {"hidden", [](Foundation::Object& o, const PropertyValue& v) { static_cast<View&>(o).setHidden(v.boolean()); }},
    });
    return table;
}

void View::didChange() { detail::notifyViewDidChange(*this); }

void Box::setTitle(std::string title) { changeAndNotify(mTitle, std::move(title)); }

const PropertyTable& Box::interfaceProperties() const {
    static const PropertyTable table(&View::interfaceProperties(), {
        {"title", [](Foundation::Object& o, const PropertyValue& v) { static_cast<Box&>(o).setTitle(v.text()); }},
    });
    return table;
}

}  // namespace AppKit
