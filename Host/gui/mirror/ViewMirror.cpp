// Placing a mirror widget where its model view's frame says.
#include "mirror/ViewMirror.h"

#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "AppKit/View.h"
#include "mirror/FrameLayout.h"
#include "mirror/KeyEvents.h"
#include "mirror/Mirror.h"

namespace QtMirror {

namespace {

// Turns model frames into widget geometry. refresh updates a widget's own state and then places
// it: a root only grows to what it needs, while any other widget has its parent mirror lay out all
// the siblings together. layOutMirrors does that work with one layout across and one down. The
// last frame and visibility are remembered, so a refresh that changes neither leaves the siblings
// alone.
int points(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

QString titleText(const std::string& title) {
    return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

ViewMirror::~ViewMirror() {
    // The derived part is already destroyed here, so forget must not call widget() or another pure
    // virtual method on this object.
    if (mOwner != nullptr) mOwner->forget(*this);
}

QSize ViewMirror::neededSize() {
    const AppKit::Rect& frame = mView.frame();
    // Each direction grows on its own: a frame of 100 by 24 with a hint of 130 by 22 needs 130 by
    // 24.
    return QSize(points(frame.width), points(frame.height)).expandedTo(widget().sizeHint());
}

void ViewMirror::refresh() {
    // State goes first, because a new title can change the size hint that place reads.
    refreshState();
    place();
}

void ViewMirror::place() {
    QWidget& self = widget();
    if (mRoot) {
        // A root's place and visibility belong to whoever shows it; it only says what it needs.
        const QSize needed = neededSize();
        self.setMinimumSize(needed);
        // Grows but never shrinks: a root of 300 by 200 that needs 280 by 220 becomes 300 by 220.
        if (self.width() < needed.width() || self.height() < needed.height()) self.resize(self.size().expandedTo(needed));
        layOutSubviews();
        return;
    }
    // A new frame or visibility moves the siblings; a new size hint reaches the container through
    // Qt's layout request, once per turn of the event loop rather than once per change.
    const AppKit::Rect& frame = mView.frame();
    const bool hidden = mView.isHidden();
    const bool moved = !mPlaced || !(mPlacedFrame == frame) || mPlacedHidden != hidden;
    // Recorded before the container is laid out, so a nested call for the same frame finds nothing
    // moved.
    mPlaced = true;
    mPlacedFrame = frame;
    mPlacedHidden = hidden;
    if (moved) {
        if (auto* container = dynamic_cast<ViewMirror*>(self.parentWidget())) {
            container->place();
        } else {
            // Without a mirror as parent there are no siblings to arrange, so the frame is used
            // directly, counted from the parent's contents corner or from zero.
            QPoint origin;
            if (QWidget* parent = self.parentWidget()) origin = parent->contentsRect().topLeft();
            self.setGeometry(QRect(origin + QPoint(points(frame.x), points(frame.y)), neededSize()));
        }
    }
    self.setVisible(!hidden);
    layOutSubviews();
}

void ViewMirror::subviewsChanged() {
    if (mRoot) {
        place();
        return;
    }
    // This container may need another size now: its own container hears of it the same way.
    widget().updateGeometry();
    layOutSubviews();
}

QSize ViewMirror::layOutMirrors(QWidget& container, const AppKit::View& view, bool place) {
    struct Placed {
        QWidget* widget;
        AxisLayout::Item across;
        AxisLayout::Item down;
    };
    std::vector<Placed> placed;
    for (QObject* child : container.children()) {
        auto* mirror = dynamic_cast<ViewMirror*>(child);
        // Hidden views take no room, and a mirror whose view belongs to another superview is not
        // this container's to place.
        if (mirror == nullptr || mirror->view().isHidden() || mirror->view().superview() != &view) continue;
        const AppKit::Rect& frame = mirror->view().frame();
        const QSize needed = mirror->neededSize();
        const Qt::Orientations stretches = mirror->stretches();
        placed.push_back({&mirror->widget(),
                          {frame.x, frame.width, static_cast<double>(needed.width()), bool(stretches & Qt::Horizontal)},
                          {frame.y, frame.height, static_cast<double>(needed.height()), bool(stretches & Qt::Vertical)}});
    }
    std::vector<AxisLayout::Item> across, down;
    for (const Placed& item : placed) {
        across.push_back(item.across);
        down.push_back(item.down);
    }
    const QMargins margins = container.contentsMargins();
    const AppKit::Rect& frame = view.frame();
    const int marginsAcross = margins.left() + margins.right();
    const int marginsDown = margins.top() + margins.bottom();
    // The frame gives the width the subviews' coordinates refer to, the container the width there
    // is now. A frame of 10 with margins of 16 counts as 0.
    const AxisLayout x(across, std::max(0.0, frame.width - marginsAcross), container.width() - marginsAcross);
    const AxisLayout y(down, std::max(0.0, frame.height - marginsDown), container.height() - marginsDown);
    if (place) {
        const QPoint origin = container.contentsRect().topLeft();
        for (const Placed& item : placed) {
            const auto [left, width] = x.place(item.across);
            const auto [top, height] = y.place(item.down);
            const QPoint topLeft(points(left), points(top));
            // Edges are rounded, not sizes, so neighbours meet: left 10.4 and width 20.4 end at
            // 30.8, which becomes 31, and a widget starting at 30.8 starts at 31 too.
            const QPoint bottomRight(points(left + width), points(top + height));
            const QRect geometry(origin + topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
            if (item.widget->geometry() != geometry) item.widget->setGeometry(geometry);
        }
    }
    // Rounded up, so a minimum of 120.2 asks for 121 and nothing is cut off. It is returned
    // without placing as well.
    return {static_cast<int>(std::ceil(x.minimum())) + marginsAcross,
            static_cast<int>(std::ceil(y.minimum())) + marginsDown};
}

bool ViewMirror::offerKeyEquivalent(QKeyEvent& event) {
    // An event the model does not handle stays untouched, so the caller can pass it on.
    if (!mView.performKeyEquivalent(keyEventFor(event))) return false;
    event.accept();
    return true;
}

}  // namespace QtMirror
