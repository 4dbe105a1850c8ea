// Placing a mirror widget where its model view's frame says.
#include "mirror/ViewMirror.h"

#include <QKeyEvent>
#include <QWidget>
#include <cmath>

#include "AppKit/View.h"
#include "mirror/KeyEvents.h"
#include "mirror/Mirror.h"

namespace QtMirror {

namespace {

int points(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

QString titleText(const std::string& title) {
    return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

ViewMirror::~ViewMirror() {
    if (mOwner != nullptr) mOwner->forget(*this);
}

QSize ViewMirror::preferredSize() const {
    const AppKit::Rect& frame = mView.frame();
    return {points(frame.width), points(frame.height)};
}

void ViewMirror::refresh() {
    QWidget& self = widget();
    refreshState();
    const QSize size = preferredSize();
    if (mRoot) {
        self.setFixedSize(size);
        return;  // a root's place and visibility belong to whoever shows it
    }
    const AppKit::Rect& frame = mView.frame();
    QPoint origin;
    if (QWidget* parent = self.parentWidget()) origin = parent->contentsRect().topLeft();
    self.setGeometry(QRect(origin + QPoint(points(frame.x), points(frame.y)), size));
    self.setVisible(!mView.isHidden());
}

void ViewMirror::placeChildMirrors(QWidget& container) {
    for (QObject* child : container.children()) {
        if (auto* mirror = dynamic_cast<ViewMirror*>(child)) mirror->refresh();
    }
}

bool ViewMirror::offerKeyEquivalent(QKeyEvent& event) {
    if (!mView.performKeyEquivalent(keyEventFor(event))) return false;
    event.accept();
    return true;
}

}  // namespace QtMirror
