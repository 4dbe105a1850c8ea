// Window mirror: the model's sheets as window-modal dialogs.
#include "mirror/WindowMirror.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include "AppKit/Window.h"
#include "mirror/Mirror.h"

namespace QtMirror {

// Wraps a model window's content view in a dialog and lets refresh show or hide it as the model
// window's visibility changes.
WindowMirror::WindowMirror(Mirror& mirror, AppKit::Window& window, QWidget* parent)
    : QDialog(parent), mWindow(window) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Holds the dialog at its layout's size hint, so it follows the content and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (AppKit::View* content = window.contentView()) layout->addWidget(mirror.build(*content, this));
}

void WindowMirror::refresh() {
    setWindowTitle(QString::fromStdString(mWindow.title()));
    if (!mWindow.isVisible()) {
        hide();
        return;
    }
    if (isVisible()) return;
    // Modality can change only while hidden.
    setWindowModality(mWindow.sheetParent() != nullptr ? Qt::WindowModal : Qt::NonModal);
    show();
}

void WindowMirror::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace QtMirror
