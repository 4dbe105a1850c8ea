// Shared fixtures of the plug-in's tests: the real interface description loaded with a plug-in object
// as owner, bundles for the plug-in's code, and an exporter double.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AppKit/Control.h"
#include "AppKit/InterfaceLoader.h"
#include "AppKit/ProgressIndicator.h"
#include "AppKit/TableView.h"
#include "AppKit/Window.h"
#include "Foundation/Bundle.h"
#include "Gleanery.h"
#include "GleaneryBox.h"
#include "Scribant/Scribant.h"
#include "TestSupport/TestImageSource.h"

namespace Foundation {
// Readable values in test failures.
void PrintTo(const Value& value, std::ostream* out);
void PrintTo(const Record& record, std::ostream* out);
}  // namespace Foundation

/// Reaches the plug-in's private state and seams.
struct GleaneryTestAccess {
    static void setUpExportFormatMenu(Gleanery& plugin, const std::vector<Scribant*>* theExporters) {
        plugin.setUpExportFormatMenu(theExporters);
    }
    static const Gleanery::KeyList& exportKeys(const Gleanery& plugin) { return plugin.mExportKeys; }
    static const Gleanery::LabelMap& exportDict(const Gleanery& plugin) { return plugin.mExportDict; }
    static const Gleanery::KeyList& couldKeys(const Gleanery& plugin) { return plugin.mCouldKeys; }
    static const Gleanery::KeyList& willKeys(const Gleanery& plugin) { return plugin.mWillKeys; }
    static const Scribant* currentScribant(const Gleanery& plugin) { return plugin.mScribant; }
    static Foundation::Bundle* bundle(const Gleanery& plugin) { return plugin.mBundle; }
};

namespace PluginTest {

// The plug-in's state, as the tests read it.
inline const Gleanery::KeyList& exportKeys(const Gleanery& plugin) { return GleaneryTestAccess::exportKeys(plugin); }
inline const Gleanery::LabelMap& exportDict(const Gleanery& plugin) { return GleaneryTestAccess::exportDict(plugin); }
inline const Gleanery::KeyList& couldKeys(const Gleanery& plugin) { return GleaneryTestAccess::couldKeys(plugin); }
inline const Gleanery::KeyList& willKeys(const Gleanery& plugin) { return GleaneryTestAccess::willKeys(plugin); }
inline const Scribant* currentScribant(const Gleanery& plugin) { return GleaneryTestAccess::currentScribant(plugin); }

/// An exporter double: keeps each Record list it is given, and answers bytes, none, or raises.
class RecordingScribant final : public Scribant {
public:
    RecordingScribant(std::string extension, std::optional<std::string> description, Format format)
        : Scribant(std::move(extension), std::move(description), format) {}

    std::optional<Foundation::ByteBuffer> ExportRecords(const Foundation::RecordList& records,
                                                        Foundation::StringEncoding encoding,
                                                        bool flag) const override;

    /// What ExportRecords answers; none makes the export fail.
    std::optional<std::string> answer = std::string("exported bytes\n");
    /// When set, ExportRecords raises an assertion failure instead.
    bool raises = false;
    mutable std::vector<Foundation::RecordList> received;
    mutable std::vector<Foundation::StringEncoding> encodings;
    mutable std::vector<bool> flags;
};

/// Makes exporter the plug-in's current one, through the format menu's seam.
void useExporter(Gleanery& plugin, RecordingScribant& exporter);

/// A plug-in object of the code linked into the test program, for source, with
/// Plugin/Resources/Gleanery.interface.json loaded as a host sets it up: the settings view stands in
/// a dialog window, so the progress sheet attaches to it. A load that fails fails the test; the
/// accessors then throw.
class LinkedPlugin {
public:
    explicit LinkedPlugin(ExportHost::ExportImageSource* source);
    ~LinkedPlugin();

    Gleanery& plugin() { return *mPlugin; }
    AppKit::LoadedInterface& interface();
    /// The host's export dialog, whose content is the settings view.
    AppKit::Window& dialog() { return *mDialog; }

    GleaneryBox& settingsBox() { return object<GleaneryBox>("settingsView"); }
    AppKit::TableView& couldTable() { return object<AppKit::TableView>("couldTable"); }
    AppKit::TableView& willTable() { return object<AppKit::TableView>("willTable"); }
    AppKit::Button& copyClearButton() { return object<AppKit::Button>("copyClearButton"); }
    AppKit::Button& clearAllButton() { return object<AppKit::Button>("clearAllButton"); }
    AppKit::Button& copyAllButton() { return object<AppKit::Button>("copyAllButton"); }
    AppKit::Button& headerCheck() { return object<AppKit::Button>("headerCheck"); }
    AppKit::PopUpButton& formatPopUp() { return object<AppKit::PopUpButton>("formatPopUp"); }
    AppKit::Window& progressSheet() { return object<AppKit::Window>("progressSheet"); }
    AppKit::ProgressIndicator& progressBar() { return object<AppKit::ProgressIndicator>("progressBar"); }
    AppKit::TextField& statusText() { return object<AppKit::TextField>("statusText"); }
    AppKit::TextField& progressText() { return object<AppKit::TextField>("progressText"); }
    AppKit::Button& cancelButton() { return object<AppKit::Button>("cancelButton"); }

    /// Chooses the pop-up item whose tag is format, as a user does; false when there is none.
    bool chooseFormat(std::uint32_t format);

    /// The object with that id in the description, of type T; throws when there is none.
    template <class T>
    T& object(std::string_view id) {
        auto* found = dynamic_cast<T*>(interface().object(id));
        if (found == nullptr) throwMissing(id);
        return *found;
    }

private:
    [[noreturn]] static void throwMissing(std::string_view id);

    // Destroyed in reverse: the dialog lets go of the settings view before the views go, and the
    // views go before the plug-in they point to.
    std::unique_ptr<Gleanery> mPlugin;
    std::unique_ptr<AppKit::LoadedInterface> mInterface;
    std::unique_ptr<AppKit::Window> mDialog;
};

/// The path of the interface description in the source tree.
std::filesystem::path interfaceDescriptionPath();

/// The plug-in bundle as the build lays it out (GLEANERY_BUILD_DIR/lib/Gleanery.plugin), loaded as a
/// bundle (its code is not loaded); none, after failing the test, when it is not there.
Foundation::Bundle* builtPluginBundle();

/// While it lives, the plug-in's code (linked into the test program) belongs to bundle, as it
/// belongs to Gleanery.plugin in a host; none gives it no bundle. Plug-in objects built meanwhile
/// take their strings from bundle.
class ScopedPluginBundle {
public:
    explicit ScopedPluginBundle(Foundation::Bundle* bundle);
    ~ScopedPluginBundle();
    ScopedPluginBundle(const ScopedPluginBundle&) = delete;
    ScopedPluginBundle& operator=(const ScopedPluginBundle&) = delete;

private:
    Foundation::Bundle* mPrevious;
    Foundation::Bundle* mBound;
};

/// Makes dir/Contents/Info.plist with identifier and dir/Contents/Resources/<relative path> for each
/// resource, and loads the bundle.
Foundation::Bundle* makePluginBundle(const std::filesystem::path& dir, const std::string& identifier,
                                     const std::map<std::string, std::string>& resources);

}  // namespace PluginTest
