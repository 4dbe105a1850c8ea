// Directory bundles: Info.plist, resources, localized string tables, and the registry of loaded bundles.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "Foundation/Value.h"

namespace Foundation {

/// A bundle directory. Two layouts are recognised: `X/Contents/Info.plist` with resources in
/// `X/Contents/Resources` (a plug-in), and `X/Info.plist` with resources in `X/Resources` (a framework).
/// Bundles live in a process-wide registry for the life of the process; pointers stay valid.
class Bundle {
public:
    /// Reads the bundle at dir and registers it as loaded. The same directory gives the same bundle.
    /// None when dir holds no readable Info.plist with a "CFBundleIdentifier".
    static Bundle* load(const std::filesystem::path& dir);
    /// The loaded bundle with that identifier, or none. Only loaded bundles are found.
    static Bundle* withIdentifier(std::string_view identifier);
    /// The bundle bound to the shared object (or executable) that holds address, or none.
    static Bundle* containingAddress(const void* address);
    /// The bundle that holds the code of a class (the shared object that defines its type information).
    static Bundle* forClass(const std::type_info& type);
    /// Binds the shared object that holds address to bundle, as loading a bundle's code does.
    static void bindImage(const void* address, Bundle* bundle);
    /// For a shared object's static initialisation: walks up from the object's file to the bundle
    /// directory that holds it, loads that bundle and binds the object to it. None when the object
    /// does not lie inside a bundle.
    static Bundle* registerImageContaining(const void* address);
    /// Takes bundle out of the loaded set (withIdentifier and containingAddress no longer find it);
    /// the object itself stays valid.
    static void removeFromLoaded(Bundle* bundle);

    const std::filesystem::path& bundlePath() const { return mPath; }
    const std::filesystem::path& resourcePath() const { return mResourcePath; }
    const std::string& identifier() const { return mIdentifier; }
    /// The Info.plist dictionary.
    const Record& infoDictionary() const { return mInfo; }
    /// A text entry of Info.plist, or none.
    std::optional<std::string> objectForInfoDictionaryKey(std::string_view key) const;
    /// The bundle's executable, from "CFBundleExecutable" (in Contents/Linux for a plug-in), or none.
    std::optional<std::filesystem::path> executablePath() const;

    /// The path of resource name.type: first in Resources, then in the .lproj folders of the user's
    /// languages and of "en". None when not found. An empty type means name is the whole file name.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type) const;

    /// The text for key in table (none: the default table "Localizable"), from the .strings file of
    /// the first of the user's languages that has the table, then "en". A missing key gives value when
    /// it is not empty, else the key itself. Tables are read once and kept.
    std::string localizedStringForKey(std::string_view key, std::string_view value,
                                      std::optional<std::string_view> table = std::nullopt) const;

    Bundle(std::filesystem::path path, std::filesystem::path contents, Record info);
    ~Bundle();

private:
    struct Tables;
    std::filesystem::path mPath;
    std::filesystem::path mContentsPath;
    std::filesystem::path mResourcePath;
    std::string mIdentifier;
    Record mInfo;
    std::unique_ptr<Tables> mTables;
};

/// The user's languages, most preferred first: LANGUAGE (colon-separated), else LC_ALL, LC_MESSAGES,
/// LANG; each as "de_DE" and then "de"; "C" and "POSIX" are skipped. "en" is not added.
std::vector<std::string> userLanguages();

}  // namespace Foundation

/// Put once in each shared object that lives in a bundle: binds the object to its bundle when it loads.
#define FOUNDATION_BUNDLE_IMAGE()                                                              \
    namespace {                                                                                 \
    [[maybe_unused]] const ::Foundation::Bundle* const sFoundationBundleOfImage =               \
        ::Foundation::Bundle::registerImageContaining(static_cast<const void*>(&sFoundationBundleOfImage)); \
    }
