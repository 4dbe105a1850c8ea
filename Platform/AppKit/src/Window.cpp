// Windows, sheets, and the application object with its display observers.
#include "AppKit/Window.h"

#include <algorithm>

#include "Notify.h"

namespace AppKit {

namespace {

bool isObserving(const std::vector<DisplayObserver*>& observers, const DisplayObserver* observer) {
    return std::find(observers.begin(), observers.end(), observer) != observers.end();
}

// Observers may add or remove observers while being told; one removed meanwhile is skipped.
template <class Call>
void tellObservers(Call call) {
    // A reference, so it shows additions and removals as they happen, while the loop walks a copy
    // that they cannot invalidate. If the first of two observers removes the second, the second is
    // still in the copy but no longer in the live list, and is not called. One added meanwhile
    // waits for the next change.
    const std::vector<DisplayObserver*>& live = Application::shared().observers();
    const std::vector<DisplayObserver*> snapshot = live;
    for (DisplayObserver* observer : snapshot) {
        if (isObserving(live, observer)) call(*observer);
    }
}

}  // namespace

namespace detail {

void notifyViewDidChange(View& view) {
    tellObservers([&](DisplayObserver& observer) { observer.viewDidChange(view); });
}

void notifyDisplayView(View& view) {
    tellObservers([&](DisplayObserver& observer) { observer.displayView(view); });
}

void notifyWindowDidChange(Window& window) {
    tellObservers([&](DisplayObserver& observer) { observer.windowDidChange(window); });
}

}  // namespace detail

// Clears the pointers that the content view, the sheet and the parent window hold to this window,
// which would otherwise dangle.
Window::~Window() {
    if (mContentView != nullptr) mContentView->mWindowAsContent = nullptr;
    if (mAttachedSheet != nullptr) mAttachedSheet->mSheetParent = nullptr;
    if (mSheetParent != nullptr) mSheetParent->mAttachedSheet = nullptr;
}

// Keeps the window's and the view's pointers to each other in step. Null only detaches, which is
// how View's destructor and addSubview use it.
void Window::setContentView(View* view) {
    if (mContentView == view) return;
    if (mContentView != nullptr) mContentView->mWindowAsContent = nullptr;
    if (view != nullptr) {
        // A content view is the root of its window's tree and belongs to one window only.
        view->removeFromSuperview();
        // The view's former window lets go of it before the new link is made, so two windows never
        // point at one view.
        if (view->mWindowAsContent != nullptr) view->mWindowAsContent->mContentView = nullptr;
        view->mWindowAsContent = this;
    }
    mContentView = view;
}

void Window::makeKeyAndOrderFront(Foundation::Object* sender) {
    (void)sender;
    // A window already visible is left as it is, and observers are not told again.
    if (mVisible) return;
    mVisible = true;
    detail::notifyWindowDidChange(*this);
}

void Window::orderOut(Foundation::Object* sender) {
    (void)sender;
    if (!mVisible) return;
    mVisible = false;
    detail::notifyWindowDidChange(*this);
}

const PropertyTable& Window::interfaceProperties() const {
    static const PropertyTable table(nullptr, {
        {"title", [](Foundation::Object& o, const PropertyValue& v) { static_cast<Window&>(o).setTitle(v.text()); }},
        {"identifier",
         [](Foundation::Object& o, const PropertyValue& v) { static_cast<Window&>(o).setIdentifier(v.string()); }},
    });
    return table;
}

// Built on the first call and shared from then on; its observer list is the one that tellObservers
// reads.
Application& Application::shared() {
    static Application application;
    return application;
}

void Application::beginSheet(Window& sheet, Window* modalForWindow, Foundation::Object* modalDelegate,
                             const char* didEndSelector, void* contextInfo) {
    (void)modalDelegate, (void)didEndSelector, (void)contextInfo;
    // A window cannot be its own sheet, so it is shown without a parent instead.
    if (modalForWindow == &sheet) modalForWindow = nullptr;
    // A sheet attached elsewhere is released first, or its old parent would keep pointing at it. A
    // null parent also releases it.
    if (sheet.mSheetParent != nullptr && sheet.mSheetParent != modalForWindow) endSheet(sheet);
    if (modalForWindow != nullptr && modalForWindow->mAttachedSheet != &sheet) {
        // A window carries one sheet; the one it had is ended.
        if (modalForWindow->mAttachedSheet != nullptr) endSheet(*modalForWindow->mAttachedSheet);
        modalForWindow->mAttachedSheet = &sheet;
        sheet.mSheetParent = modalForWindow;
    }
    // Reached even when the sheet was already attached to this window, so observers are told on
    // each call.
    sheet.mVisible = true;
    detail::notifyWindowDidChange(sheet);
}

// Both links are cut before observers are told, so one that calls endSheet again for this sheet
// returns at the null check. Visibility is not touched; orderOut hides the sheet.
void Application::endSheet(Window& sheet) {
    Window* parent = sheet.mSheetParent;
    if (parent == nullptr) return;
    parent->mAttachedSheet = nullptr;
    sheet.mSheetParent = nullptr;
    detail::notifyWindowDidChange(sheet);
}

void Application::addObserver(DisplayObserver* observer) {
    // An observer listed twice would be told twice of each change.
    if (observer == nullptr || isObserving(mObservers, observer)) return;
    mObservers.push_back(observer);
}

void Application::removeObserver(DisplayObserver* observer) {
    mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), observer), mObservers.end());
}

}  // namespace AppKit
