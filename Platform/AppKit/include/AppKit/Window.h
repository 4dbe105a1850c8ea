// Windows, sheets and the application object that begins and ends them.
#pragma once

#include <string>
#include <vector>

#include "AppKit/InterfaceProperties.h"
#include "AppKit/Observer.h"
#include "AppKit/View.h"

namespace AppKit {

/// A window with a content view (not owned). A sheet is a window attached to another.
class Window : public Foundation::Object {
public:
    ~Window() override;
    const std::string& identifier() const { return mIdentifier; }
    void setIdentifier(std::string identifier) { mIdentifier = std::move(identifier); }
    const std::string& title() const { return mTitle; }
    void setTitle(std::string title) { mTitle = std::move(title); }
    const Rect& frame() const { return mFrame; }
    void setFrame(const Rect& frame) { mFrame = frame; }

    View* contentView() const { return mContentView; }
    void setContentView(View* view);

    bool isVisible() const { return mVisible; }
    void makeKeyAndOrderFront(Foundation::Object* sender);
    void orderOut(Foundation::Object* sender);

    /// The sheet attached to this window, or none; the window this sheet is attached to, or none.
    Window* attachedSheet() const { return mAttachedSheet; }
    Window* sheetParent() const { return mSheetParent; }

    /// The properties an interface description may set on this class: "title", "identifier".
    virtual const PropertyTable& interfaceProperties() const;

private:
    friend class Application;
    std::string mIdentifier;
    std::string mTitle;
    Rect mFrame;
    View* mContentView = nullptr;
    bool mVisible = false;
    Window* mAttachedSheet = nullptr;
    Window* mSheetParent = nullptr;
};

/// The application object: sheets and the display observers.
class Application {
public:
    static Application& shared();

    /// Shows sheet attached to window (none: on its own). A window carries one sheet: one it had is
    /// ended. The delegate, end selector and context are not used by this model.
    void beginSheet(Window& sheet, Window* modalForWindow, Foundation::Object* modalDelegate = nullptr,
                    const char* didEndSelector = nullptr, void* contextInfo = nullptr);
    /// Detaches sheet from its window; it stays visible until ordered out. Does nothing to a sheet
    /// that is not attached.
    void endSheet(Window& sheet);

    void addObserver(DisplayObserver* observer);
    void removeObserver(DisplayObserver* observer);
    const std::vector<DisplayObserver*>& observers() const { return mObservers; }

private:
    std::vector<DisplayObserver*> mObservers;
};

}  // namespace AppKit
