// The mirror set: builds Qt widgets for model views and keeps them showing the model.
#pragma once

#include <QObject>
#include <QPointer>
#include <unordered_map>

#include "AppKit/Observer.h"
#include "mirror/FramePacer.h"

class QWidget;

namespace AppKit {
class View;
class Window;
}  // namespace AppKit

namespace QtMirror {

class ViewMirror;
class WindowMirror;

/// Watches the model (as a display observer of the application) and keeps every widget it built
/// showing its model view. Windows of the model that become visible are shown as dialogs over
/// the widget of the window they are attached to. The model outlives the mirror set.
class Mirror final : public QObject, public AppKit::DisplayObserver {
public:
    explicit Mirror(QObject* parent = nullptr);
    ~Mirror() override;

    /// Builds the mirror of view and of its subviews, as a child of parent. The returned widget
    /// keeps the view's size and is placed by the caller.
    QWidget* build(AppKit::View& view, QWidget* parent);
    /// Names the widget that shows a window of the host's own: sheets attached to that window are
    /// shown over the widget.
    void setHostWindow(AppKit::Window& window, QWidget& widget);

    ViewMirror* mirrorOf(const AppKit::View& view) const;
    /// The widget showing view, or none.
    QWidget* widgetOf(const AppKit::View& view) const;
    /// The dialog showing window, or none while it has not been shown.
    WindowMirror* mirrorOf(const AppKit::Window& window) const;
    /// Paints what the model tells to draw now, at most once a frame.
    FramePacer& pacer() { return mPacer; }

    void viewDidChange(AppKit::View& view) override;
    void displayView(AppKit::View& view) override;
    void windowDidChange(AppKit::Window& window) override;

private:
    friend class ViewMirror;
    void forget(const ViewMirror& mirror);
    ViewMirror* buildTree(AppKit::View& view, QWidget* parent, bool root);

    FramePacer mPacer;
    std::unordered_map<const AppKit::View*, ViewMirror*> mViews;
    std::unordered_map<const AppKit::Window*, QPointer<WindowMirror>> mWindows;
    std::unordered_map<const AppKit::Window*, QPointer<QWidget>> mHostWindows;
};

}  // namespace QtMirror
