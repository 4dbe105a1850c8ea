// Mirrors of views that only hold other views: a plain view and a titled box.
#pragma once

#include <QGroupBox>
#include <QWidget>

#include "mirror/ViewMirror.h"

namespace AppKit {
class Box;
}

namespace QtMirror {

/// A plain view: a widget that holds its subviews' mirrors where their frames, stretched to what
/// each needs and to the room given (see AxisLayout), put them. As a root it offers
/// the key presses its widgets leave to the view's key equivalents.
class ContainerMirror final : public QWidget, public ViewMirror {
public:
    ContainerMirror(AppKit::View& view, QWidget* parent);
    QWidget& widget() override { return *this; }
    QSize neededSize() override;
    Qt::Orientations stretches() const override { return Qt::Horizontal | Qt::Vertical; }
    QSize sizeHint() const override { return minimumSize(); }

protected:
    void refreshState() override {}
    void layOutSubviews() override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

/// A box: its title above its subviews; a box without a title draws no frame. As a root it offers
/// the key presses its widgets leave to the box's key equivalents.
class BoxMirror final : public QGroupBox, public ViewMirror {
public:
    BoxMirror(AppKit::Box& box, QWidget* parent);
    QWidget& widget() override { return *this; }
    QSize neededSize() override;
    Qt::Orientations stretches() const override { return Qt::Horizontal | Qt::Vertical; }
    QSize sizeHint() const override { return minimumSize(); }

protected:
    void refreshState() override;
    void layOutSubviews() override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppKit::Box& mBox;
};

}  // namespace QtMirror
