// Containers grow to hold every subview's frame inside their contents, so nothing is clipped.
#include "mirror/ContainerMirrors.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <algorithm>
#include <cmath>

#include "AppKit/View.h"

namespace QtMirror {

namespace {

/// The frame's size, or more when the subviews' frames and the widget's margins need it.
QSize sizeHolding(const QWidget& widget, const AppKit::View& view) {
    double right = 0;
    double bottom = 0;
    for (const AppKit::View* subview : view.subviews()) {
        if (subview->isHidden()) continue;
        const AppKit::Rect& frame = subview->frame();
        right = std::max(right, frame.x + frame.width);
        bottom = std::max(bottom, frame.y + frame.height);
    }
    const QMargins margins = widget.contentsMargins();
    const int width = static_cast<int>(std::ceil(right)) + margins.left() + margins.right();
    const int height = static_cast<int>(std::ceil(bottom)) + margins.top() + margins.bottom();
    const AppKit::Rect& frame = view.frame();
    return {std::max(width, static_cast<int>(std::lround(frame.width))),
            std::max(height, static_cast<int>(std::lround(frame.height)))};
}

}  // namespace

ContainerMirror::ContainerMirror(AppKit::View& view, QWidget* parent) : QWidget(parent), ViewMirror(view) {}

QSize ContainerMirror::preferredSize() const { return sizeHolding(*this, view()); }

void ContainerMirror::keyPressEvent(QKeyEvent* event) {
    if (isRoot() && offerKeyEquivalent(*event)) return;
    QWidget::keyPressEvent(event);
}

BoxMirror::BoxMirror(AppKit::Box& box, QWidget* parent) : QGroupBox(parent), ViewMirror(box), mBox(box) {}

void BoxMirror::refreshState() {
    const QString title = titleText(mBox.title());
    if (title == QGroupBox::title()) return;
    setTitle(title);
    // The title changes the contents area that the subviews' frames are measured from.
    placeChildMirrors(*this);
}

QSize BoxMirror::preferredSize() const { return sizeHolding(*this, view()); }

void BoxMirror::paintEvent(QPaintEvent* event) {
    if (mBox.title().empty()) return;
    QGroupBox::paintEvent(event);
}

void BoxMirror::keyPressEvent(QKeyEvent* event) {
    if (isRoot() && offerKeyEquivalent(*event)) return;
    QGroupBox::keyPressEvent(event);
}

}  // namespace QtMirror

