// The classes that Info.plist and the interface description name, registered when the plug-in loads,
// and the binding of this shared object to its bundle.
#include <memory>

#include "ExportHost/ExportImageSource.h"
#include "ExportHost/ExportPluginProtocol.h"
#include "Foundation/Bundle.h"
#include "Foundation/ClassRegistry.h"
#include "Gleanery.h"
#include "GleaneryBox.h"
#include "KeyTableView.h"

namespace {

template <class T>
void addViewClass(const char* name) {
    Foundation::ClassRegistry::add<Foundation::Object>(
        name, Foundation::ClassRegistry::Factory<Foundation::Object>([] { return std::make_unique<T>(); }));
}

[[maybe_unused]] const bool sClassesRegistered = [] {
    Foundation::ClassRegistry::add<ExportHost::ExportPluginProtocol, ExportHost::ExportImageSource*>(
        "Gleanery",
        Foundation::ClassRegistry::Factory<ExportHost::ExportPluginProtocol, ExportHost::ExportImageSource*>(
            [](ExportHost::ExportImageSource* source) { return std::make_unique<Gleanery>(source); }));
    addViewClass<GleaneryBox>("GleaneryBox");
    addViewClass<KeyTableView>("KeyTableView");
    addViewClass<MutableKeyTableView>("MutableKeyTableView");
    return true;
}();

}  // namespace

FOUNDATION_BUNDLE_IMAGE()
