// Registers AppKit's classes by name when the library loads, so that interface descriptions can build them.
#include "AppKit/Control.h"
#include "AppKit/ProgressIndicator.h"
#include "AppKit/TableView.h"
#include "AppKit/View.h"
#include "AppKit/Window.h"
#include "Foundation/ClassRegistry.h"

namespace AppKit {

namespace {

[[maybe_unused]] const bool sClassesRegistered = [] {
    using Foundation::ClassRegistry;
    using Foundation::Object;
    ClassRegistry::addClass<Object, View>("View");
    ClassRegistry::addClass<Object, Box>("Box");
    ClassRegistry::addClass<Object, Button>("Button");
    ClassRegistry::addClass<Object, PopUpButton>("PopUpButton");
    ClassRegistry::addClass<Object, TextField>("TextField");
    ClassRegistry::addClass<Object, ProgressIndicator>("ProgressIndicator");
    ClassRegistry::addClass<Object, TableView>("TableView");
    ClassRegistry::addClass<Object, Window>("Window");
    return true;
}();

}  // namespace

}  // namespace AppKit
