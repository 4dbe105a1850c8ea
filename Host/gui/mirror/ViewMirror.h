// The part every mirror widget shares: the model view it shows and its place from the view's frame.
#pragma once

#include <QSize>
#include <QString>
#include <Qt>
#include <string>

#include "AppKit/View.h"

class QKeyEvent;
class QWidget;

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

    /// The least size that shows the view's state whole: its frame's size, or more where the
    /// widget asks for more (a title that is longer in the user's language).
    virtual QSize neededSize();
    /// Where the widget may take spare room: tables and containers both ways; texts, check boxes
    /// and bars across. Buttons and pop-ups take none.
    virtual Qt::Orientations stretches() const { return {}; }

    /// A root mirror is placed by whoever holds it (a layout, a window), which may give it more than
    /// it needs; any other is placed by its container from its frame (see AxisLayout).
    bool isRoot() const { return mRoot; }
    void setRoot(bool root) { mRoot = root; }

    /// The mirror set that tracks this widget; told when the widget goes.
    void setOwner(Mirror* owner) { mOwner = owner; }

protected:
    /// The view's own state: title, enabled state, rows...
    virtual void refreshState() = 0;
    /// A container places its subviews' mirrors in its contents for its current size; other
    /// widgets hold none.
    virtual void layOutSubviews() {}
    /// For containers: the least size that holds the mirrors of view's subviews as they need,
    /// within container's margins; with place, also puts them where the layout says.
    static QSize layOutMirrors(QWidget& container, const AppKit::View& view, bool place);
    /// For containers, when a subview's widget may need another size (Qt's layout request) or
    /// the container is shown: lays the subviews out again.
    void subviewsChanged();
    /// Offers a key press to the model view's performKeyEquivalent; true (and the event accepted)
    /// when the model handled it.
    bool offerKeyEquivalent(QKeyEvent& event);

private:
    /// Gives the widget its size and place, through its container when it has one.
    void place();

    AppKit::View& mView;
    bool mRoot = false;
    Mirror* mOwner = nullptr;
    // What the container last placed the widget by: a change lays the container out again.
    bool mPlaced = false;
    AppKit::Rect mPlacedFrame;
    bool mPlacedHidden = false;
};

}  // namespace QtMirror
