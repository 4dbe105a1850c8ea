// Containers grow to hold every subview as it needs inside their contents, so nothing is clipped.
#include "mirror/ContainerMirrors.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

#include "AppKit/View.h"

namespace QtMirror {

namespace {

QSize sizeOfFrame(const AppKit::View& view) {
    const AppKit::Rect& frame = view.frame();
    return {static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height))};
}

}  // namespace

ContainerMirror::ContainerMirror(AppKit::View& view, QWidget* parent) : QWidget(parent), ViewMirror(view) {}

QSize ContainerMirror::neededSize() { return layOutMirrors(*this, view(), false).expandedTo(sizeOfFrame(view())); }

void ContainerMirror::layOutSubviews() { layOutMirrors(*this, view(), true); }

bool ContainerMirror::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) subviewsChanged();
    return QWidget::event(event);
}

void ContainerMirror::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    subviewsChanged();  // texts that changed while hidden sent no layout request
}

void ContainerMirror::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOutSubviews();
}

void ContainerMirror::keyPressEvent(QKeyEvent* event) {
    if (isRoot() && offerKeyEquivalent(*event)) return;
    QWidget::keyPressEvent(event);
}

BoxMirror::BoxMirror(AppKit::Box& box, QWidget* parent) : QGroupBox(parent), ViewMirror(box), mBox(box) {}

void BoxMirror::refreshState() {
    // The title moves the contents area the subviews are placed in; refresh places them again.
    const QString title = titleText(mBox.title());
    if (title != QGroupBox::title()) setTitle(title);
}

QSize BoxMirror::neededSize() { return layOutMirrors(*this, view(), false).expandedTo(sizeOfFrame(view())); }

void BoxMirror::layOutSubviews() { layOutMirrors(*this, view(), true); }

bool BoxMirror::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) subviewsChanged();
    return QGroupBox::event(event);
}

void BoxMirror::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    subviewsChanged();  // texts that changed while hidden sent no layout request
}

void BoxMirror::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    layOutSubviews();
}

void BoxMirror::paintEvent(QPaintEvent* event) {
    if (mBox.title().empty()) return;
    QGroupBox::paintEvent(event);
}

void BoxMirror::keyPressEvent(QKeyEvent* event) {
    if (isRoot() && offerKeyEquivalent(*event)) return;
    QGroupBox::keyPressEvent(event);
}

}  // namespace QtMirror

