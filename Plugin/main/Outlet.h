// Outlets that hold one class of object: how the plug-in's classes take what the interface description connects.
#pragma once

#include "Foundation/Object.h"

/// Sets outlet to value when it is a T, or to none for none, and answers true; an object of another
/// class leaves outlet as it was and answers false, so the loader reports a miswired description.
template <class T>
bool assignOutlet(T*& outlet, Foundation::Object* value) {
    if (value == nullptr) {
        outlet = nullptr;
        return true;
    }
    auto* typed = dynamic_cast<T*>(value);
    if (typed == nullptr) return false;
    outlet = typed;
    return true;
}
