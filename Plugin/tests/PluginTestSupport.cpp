// Shared fixtures of the plug-in's tests.
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "Foundation/Assertion.h"
#include "TestSupport/Files.h"

namespace Foundation {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Value's namespace. The
// kind's number indexes the names: their order must match the enumeration, and a new kind needs a
// name here.
void PrintTo(const Value& value, std::ostream* out) {
    static const char* const kKinds[] = {"text", "float", "integer", "date", "list", "dictionary"};
    *out << kKinds[static_cast<int>(value.kind())] << " \"" << value.description() << "\"";
}

// Prints each entry as key, kind and quoted description, closed by a semicolon; an empty record
// gives "{ }".
void PrintTo(const Record& record, std::ostream* out) {
    *out << "{";
    for (const auto& [key, value] : record) {
        *out << " " << key << ": ";
        PrintTo(value, out);
        *out << ";";
    }
    *out << " }";
}

}  // namespace Foundation

namespace PluginTest {

namespace {

// Every test program starts in English: the exporters' descriptions, and with them the format menu's
// order, are fixed when the registry is first built. A test that needs another language sets it.
[[maybe_unused]] const bool sInEnglish = [] { return ::setenv("LANGUAGE", "en", 1) == 0; }();

std::filesystem::path environmentPath(const char* name) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset. ADD_FAILURE does not stop the test, so the caller goes on
    // with an empty path, and what it appends becomes relative to the working directory.
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << name << " is not set; run the tests through ctest";
        return {};
    }
    return value;
}

}  // namespace

std::optional<Foundation::ByteBuffer> RecordingScribant::ExportRecords(const Foundation::RecordList& records,
                                                                       Foundation::StringEncoding encoding,
                                                                       bool flag) const {
    // Recorded before the outcome is decided, so calls that raise or answer none are kept too. The
    // three lists grow together: the same index in each describes the same call.
    received.push_back(records);
    encodings.push_back(encoding);
    flags.push_back(flag);
    // Comes first, so raises wins over whatever answer holds.
    if (raises) throw Foundation::AssertionFailure("ExportRecords", "RecordingScribant", 1, "raised on purpose");
    if (!answer) return std::nullopt;
    return Foundation::ByteBuffer(*answer);
}

// The list passes a plain pointer and ownership stays with the caller, so exporter has to live as
// long as the plug-in may use it.
void useExporter(Gleanery& plugin, RecordingScribant& exporter) {
    const std::vector<Scribant*> exporters = {&exporter};
    GleaneryTestAccess::setUpExportFormatMenu(plugin, &exporters);
}

LinkedPlugin::LinkedPlugin(ExportHost::ExportImageSource* source)
    : mPlugin(std::make_unique<Gleanery>(source)), mDialog(std::make_unique<AppKit::Window>()) {
    std::string error;
    // The string lookup captures this plain pointer to the object that mPlugin owns.
    const Gleanery* plugin = mPlugin.get();
    mInterface = AppKit::InterfaceLoader::load(
        interfaceDescriptionPath(), *mPlugin,
        [plugin](std::string_view key) { return plugin->localizedStringForKey(key); }, &error);
    // A constructor has no result to return, so the failure is recorded and mInterface stays null;
    // interface() throws on the first access.
    if (mInterface == nullptr) {
        ADD_FAILURE() << "the interface description does not load: " << error;
        return;
    }
    mDialog->setFrame({0, 0, 600, 400});
    mDialog->setContentView(mInterface->view("settingsView"));
    mDialog->makeKeyAndOrderFront(nullptr);
}

LinkedPlugin::~LinkedPlugin() {
    // Detaches the settings view while the dialog, the views and the plug-in all still exist; the
    // members are destroyed after this body.
    if (mDialog) mDialog->setContentView(nullptr);
}

AppKit::LoadedInterface& LinkedPlugin::interface() {
    if (mInterface == nullptr) throw std::runtime_error("the interface description did not load");
    return *mInterface;
}

bool LinkedPlugin::chooseFormat(std::uint32_t format) {
    AppKit::PopUpButton& popUp = formatPopUp();
    const auto& items = popUp.items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Tags are signed, so format is cast to the tag's type before comparing. The first match
        // wins, and without one the pop-up is left as it was.
        if (items[i].tag == static_cast<std::int32_t>(format)) {
            popUp.chooseItemAtIndex(static_cast<std::int32_t>(i));
            return true;
        }
    }
    return false;
}

// Reached when the cast in object() gives null, which happens for an unknown id and for an object
// of another class alike; hence the wording of the message.
void LinkedPlugin::throwMissing(std::string_view id) {
    throw std::runtime_error("the interface has no object \"" + std::string(id) + "\" of the expected class");
}

std::filesystem::path interfaceDescriptionPath() {
    return environmentPath("GLEANERY_SOURCE_DIR") / "Plugin" / "Resources" / "Gleanery.interface.json";
}

Foundation::Bundle* builtPluginBundle() {
    const auto dir = environmentPath("GLEANERY_BUILD_DIR") / "lib" / "Gleanery.plugin";
    Foundation::Bundle* bundle = Foundation::Bundle::load(dir);
    // With GLEANERY_BUILD_DIR unset this adds a second failure if the relative path holds no
    // bundle; the first one names the cause.
    if (bundle == nullptr) ADD_FAILURE() << "no plug-in bundle at " << dir << "; build the Gleanery target";
    return bundle;
}

// A binding cannot be undone, but a bundle taken out of the loaded set no longer holds any code.
ScopedPluginBundle::ScopedPluginBundle(Foundation::Bundle* bundle)
    : mPrevious(Foundation::Bundle::forClass(typeid(Gleanery))), mBound(bundle) {
    if (bundle != nullptr) {
        Foundation::Bundle::bindImage(&typeid(Gleanery), bundle);
    } else if (mPrevious != nullptr) {
        Foundation::Bundle::removeFromLoaded(mPrevious);
    }
}

ScopedPluginBundle::~ScopedPluginBundle() {
    // An earlier bundle is bound again, which also covers the case where the constructor took it
    // out of the loaded set. With no earlier one, the bundle bound here is taken out instead; if
    // both are none, nothing is left to undo.
    if (mPrevious != nullptr) {
        Foundation::Bundle::bindImage(&typeid(Gleanery), mPrevious);
    } else if (mBound != nullptr) {
        Foundation::Bundle::removeFromLoaded(mBound);
    }
}

Foundation::Bundle* makePluginBundle(const std::filesystem::path& dir, const std::string& identifier,
                                     const std::map<std::string, std::string>& resources) {
    const auto contents = dir / "Contents";
    std::filesystem::create_directories(contents / "Resources");
    // The identifier is pasted into the XML unescaped, so it must not contain characters such as &
    // or <.
    TestSupport::writeFile(contents / "Info.plist",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>CFBundleIdentifier</key>\n\t<string>" + identifier + "</string>\n"
                           "\t<key>CFBundleExecutable</key>\n\t<string>Gleanery.so</string>\n"
                           "</dict>\n</plist>\n");
    for (const auto& [relative, content] : resources) {
        TestSupport::writeFile(contents / "Resources" / relative, content);
    }
    // Loaded last, when the property list and the resources are all on disk.
    return Foundation::Bundle::load(dir);
}

}  // namespace PluginTest
