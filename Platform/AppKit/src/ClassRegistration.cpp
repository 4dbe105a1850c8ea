// Registers AppKit's classes by name, so that interface descriptions can build them.
#include "AppKit/Control.h"
#include "AppKit/InterfaceLoader.h"
#include "AppKit/ProgressIndicator.h"
#include "AppKit/TableView.h"
#include "AppKit/View.h"
#include "AppKit/Window.h"
#include "Foundation/ClassRegistry.h"

namespace AppKit {

namespace {

template <class T>
void addClass(const char* name) {
    using Foundation::Object;
    Foundation::ClassRegistry::add<Object>(
        name, Foundation::ClassRegistry::Factory<Object>([] { return std::unique_ptr<Object>(std::make_unique<T>()); }));
}

struct Registration {
    Registration() { registerAppKitClasses(); }
};
[[maybe_unused]] const Registration sRegistration;

}  // namespace

void registerAppKitClasses() {
    addClass<View>("View");
    addClass<Box>("Box");
    addClass<Button>("Button");
    addClass<PopUpButton>("PopUpButton");
    addClass<TextField>("TextField");
    addClass<ProgressIndicator>("ProgressIndicator");
    addClass<TableView>("TableView");
    addClass<Window>("Window");
}

}  // namespace AppKit
