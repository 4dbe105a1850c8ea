// How a front end learns that the model changed and must be drawn.
#pragma once

namespace AppKit {

class View;
class Window;

/// Implemented by a front end (terminal, Qt). Every call comes on the main thread.
class DisplayObserver {
public:
    virtual ~DisplayObserver() = default;
    /// view's state changed (title, enabled, rows, value…); redraw when convenient.
    virtual void viewDidChange(View& view) { (void)view; }
    /// view was told to draw now (display).
    virtual void displayView(View& view) { (void)view; }
    /// window was shown, attached as a sheet, ended or ordered out.
    virtual void windowDidChange(Window& window) { (void)window; }
};

}  // namespace AppKit
