// The mirror set: one widget kind per kind of model view, and the observer calls that refresh them.
#include "mirror/Mirror.h"

#include <QWidget>

#include "AppKit/Control.h"
#include "AppKit/ProgressIndicator.h"
#include "AppKit/TableView.h"
#include "AppKit/Window.h"
#include "mirror/ContainerMirrors.h"
#include "mirror/ControlMirrors.h"
#include "mirror/TableMirror.h"
#include "mirror/WindowMirror.h"

namespace QtMirror {

namespace {

/// The mirror for the most specific kind of view.
ViewMirror* makeMirror(AppKit::View& view, QWidget* parent) {
    if (auto* table = dynamic_cast<AppKit::TableView*>(&view)) return new TableMirror(*table, parent);
    if (auto* popUp = dynamic_cast<AppKit::PopUpButton*>(&view)) return new PopUpMirror(*popUp, parent);
    if (auto* button = dynamic_cast<AppKit::Button*>(&view)) {
        if (button->buttonType() == AppKit::ButtonType::Switch) return new CheckBoxMirror(*button, parent);
        return new ButtonMirror(*button, parent);
    }
    if (auto* field = dynamic_cast<AppKit::TextField*>(&view)) return new TextFieldMirror(*field, parent);
    if (auto* bar = dynamic_cast<AppKit::ProgressIndicator*>(&view)) return new ProgressMirror(*bar, parent);
    if (auto* box = dynamic_cast<AppKit::Box*>(&view)) return new BoxMirror(*box, parent);
    return new ContainerMirror(view, parent);
}

}  // namespace

Mirror::Mirror(QObject* parent) : QObject(parent) { AppKit::Application::shared().addObserver(this); }

Mirror::~Mirror() {
    AppKit::Application::shared().removeObserver(this);
    for (auto& [view, mirror] : mViews) mirror->setOwner(nullptr);
    for (auto& [window, mirror] : mWindows) delete mirror.data();
}

QWidget* Mirror::build(AppKit::View& view, QWidget* parent) { return &buildTree(view, parent, true)->widget(); }

ViewMirror* Mirror::buildTree(AppKit::View& view, QWidget* parent, bool root) {
    ViewMirror* mirror = makeMirror(view, parent);
    mirror->setRoot(root);
    mirror->setOwner(this);
    if (ViewMirror* previous = mirrorOf(view)) previous->setOwner(nullptr);
    mViews[&view] = mirror;
    // The container's state first: a box's title moves the area its subviews are placed in.
    mirror->refresh();
    for (AppKit::View* subview : view.subviews()) buildTree(*subview, &mirror->widget(), false);
    return mirror;
}

void Mirror::forget(const ViewMirror& mirror) {
    auto found = mViews.find(&mirror.view());
    if (found != mViews.end() && found->second == &mirror) mViews.erase(found);
}

void Mirror::setHostWindow(AppKit::Window& window, QWidget& widget) { mHostWindows[&window] = &widget; }

ViewMirror* Mirror::mirrorOf(const AppKit::View& view) const {
    auto found = mViews.find(&view);
    return found != mViews.end() ? found->second : nullptr;
}

QWidget* Mirror::widgetOf(const AppKit::View& view) const {
    ViewMirror* mirror = mirrorOf(view);
    return mirror != nullptr ? &mirror->widget() : nullptr;
}

WindowMirror* Mirror::mirrorOf(const AppKit::Window& window) const {
    auto found = mWindows.find(&window);
    return found != mWindows.end() ? found->second.data() : nullptr;
}

void Mirror::viewDidChange(AppKit::View& view) {
    if (ViewMirror* mirror = mirrorOf(view)) mirror->refresh();
}

void Mirror::displayView(AppKit::View& view) {
    ViewMirror* mirror = mirrorOf(view);
    if (mirror == nullptr) return;
    mirror->refresh();
    // The caller is busy on the main thread and may not let Qt run for a while: paint without
    // waiting for the event loop, but no more than once a frame.
    mPacer.paintSoon(mirror->widget());
}

void Mirror::windowDidChange(AppKit::Window& window) {
    if (mHostWindows.contains(&window)) return;  // the host shows its own windows
    WindowMirror* mirror = mirrorOf(window);
    if (mirror == nullptr) {
        if (!window.isVisible()) return;
        QWidget* parent = nullptr;
        if (AppKit::Window* sheetParent = window.sheetParent()) {
            auto host = mHostWindows.find(sheetParent);
            if (host != mHostWindows.end()) parent = host->second.data();
            else if (WindowMirror* parentMirror = mirrorOf(*sheetParent)) parent = parentMirror;
        }
        mirror = new WindowMirror(*this, window, parent);
        mWindows[&window] = mirror;
    }
    mirror->refresh();
}

}  // namespace QtMirror
