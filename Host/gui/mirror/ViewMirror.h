// The part every mirror widget shares: the model view it shows and its place from the view's frame.
#pragma once

#include <QSize>
#include <QString>
#include <string>

class QKeyEvent;
class QWidget;

namespace AppKit {
class View;
}

namespace QtMirror {

class Mirror;

/// A model title as a Qt button or box title: '&' is shown, never taken as a mnemonic marker.
QString titleText(const std::string& title);

/// A widget that shows one model view and forwards the user's input to it. The model view is the
/// truth and outlives the widget; the widget keeps nothing the model does not have.
class ViewMirror {
public:
    explicit ViewMirror(AppKit::View& view) : mView(view) {}
    virtual ~ViewMirror();
    ViewMirror(const ViewMirror&) = delete;
    ViewMirror& operator=(const ViewMirror&) = delete;

    AppKit::View& view() const { return mView; }
    virtual QWidget& widget() = 0;

    /// Shows the model's current state: place, size, visibility and the view's own state.
    void refresh();

    /// A root mirror is placed by whoever holds it (a layout, a window) and keeps a fixed size;
    /// any other is placed at its frame inside its parent's contents.
    bool isRoot() const { return mRoot; }
    void setRoot(bool root) { mRoot = root; }

    /// The mirror set that tracks this widget; told when the widget goes.
    void setOwner(Mirror* owner) { mOwner = owner; }

protected:
    /// The view's own state: title, enabled state, rows...
    virtual void refreshState() = 0;
    /// The size the widget needs; the frame's size unless the kind of view needs more.
    virtual QSize preferredSize() const;
    /// Places the mirrors held by container again, after its contents area moved.
    static void placeChildMirrors(QWidget& container);
    /// Offers a key press to the model view's performKeyEquivalent; true (and the event accepted)
    /// when the model handled it.
    bool offerKeyEquivalent(QKeyEvent& event);

private:
    AppKit::View& mView;
    bool mRoot = false;
    Mirror* mOwner = nullptr;
};

}  // namespace QtMirror
