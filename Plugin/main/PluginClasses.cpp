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

[[maybe_unused]] const bool sClassesRegistered = [] {
    using Foundation::ClassRegistry;
    ClassRegistry::add<ExportHost::ExportPluginProtocol, ExportHost::ExportImageSource*>(
        "Gleanery", [](ExportHost::ExportImageSource* source) { return std::make_unique<Gleanery>(source); });
    ClassRegistry::addClass<Foundation::Object, GleaneryBox>("GleaneryBox");
    ClassRegistry::addClass<Foundation::Object, KeyTableView>("KeyTableView");
    ClassRegistry::addClass<Foundation::Object, MutableKeyTableView>("MutableKeyTableView");
    return true;
}();

}  // namespace

FOUNDATION_BUNDLE_IMAGE()
