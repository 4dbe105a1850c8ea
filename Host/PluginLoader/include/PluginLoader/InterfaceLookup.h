// Finding the plug-in's controls in its loaded interface, by id or by class, within one view tree.
#pragma once

#include <string>
#include <string_view>

#include "AppKit/InterfaceLoader.h"
#include "AppKit/View.h"
#include "Foundation/Result.h"

namespace PluginLoader {

/// Whether view lies in the tree under root (root included).
inline bool isWithin(const AppKit::View* view, const AppKit::View* root) {
    for (; view != nullptr; view = view->superview()) {
        if (view == root) return true;
    }
    return false;
}

/// The object with that id, when it is a T inside root's tree; else an error naming what is missing.
template <class T>
Foundation::Result<T*> findById(const AppKit::LoadedInterface& interface, const AppKit::View* root,
                                std::string_view id, std::string_view what) {
    auto* found = dynamic_cast<T*>(interface.object(id));
    if (found == nullptr || !isWithin(found, root)) {
        return Foundation::failure("the plug-in's interface has no " + std::string(what) + " \"" + std::string(id) +
                                   "\"");
    }
    return found;
}

/// The one T in root's tree that matches; an error when there is none or several.
template <class T, class Match>
Foundation::Result<T*> findOnly(AppKit::View* root, Match&& match, std::string_view what) {
    T* only = nullptr;
    int count = 0;
    auto visit = [&](auto&& self, AppKit::View* view) -> void {
        if (auto* candidate = dynamic_cast<T*>(view); candidate != nullptr && match(*candidate)) {
            only = candidate;
            ++count;
        }
        for (AppKit::View* subview : view->subviews()) self(self, subview);
    };
    if (root != nullptr) visit(visit, root);
    if (count != 1) {
        return Foundation::failure("the plug-in's interface has " + std::string(count == 0 ? "no " : "more than one ") +
                                   std::string(what));
    }
    return only;
}

}  // namespace PluginLoader
