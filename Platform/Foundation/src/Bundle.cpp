// Bundles: loading Info.plist, the registry of loaded bundles and shared objects, resources and string tables.
#include "Foundation/Bundle.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "Foundation/FileManager.h"
#include "Foundation/Log.h"
#include "Foundation/StringTable.h"
#include "PropertyListNodes.h"

namespace Foundation {

namespace fs = std::filesystem;

struct Bundle::Tables {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, StringTable, std::less<>> byLanguageAndTable;
};

namespace {

struct Registry {
    std::mutex mutex;
    std::map<fs::path, std::unique_ptr<Bundle>> byDirectory;  // every bundle read, for the process's life
    std::vector<Bundle*> loaded;                               // in load order
    std::map<fs::path, Bundle*> byImage;                       // shared-object file → bundle
};

// Never destroyed: shared objects bind themselves during static initialisation and may look their
// bundle up during static destruction.
Registry& registry() {
    static Registry* theRegistry = new Registry;
    return *theRegistry;
}

fs::path canonicalOrSame(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    return ec ? path.lexically_normal() : canonical;
}

// The canonical file of a loaded image by the name the loader gives it, worked out once: canonical()
// reads every folder of the path as a link, and classes and string tables ask for it again and again.
fs::path canonicalImageFile(const fs::path& file) {
    static std::mutex mutex;
    static auto* known = new std::map<fs::path, fs::path>;  // never destroyed, as the registry
    std::lock_guard lock(mutex);
    auto found = known->find(file);
    if (found == known->end()) found = known->emplace(file, canonicalOrSame(file)).first;
    return found->second;
}

// The file of the shared object (or program) that holds address, or none.
std::optional<fs::path> imageFile(const void* address) {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return std::nullopt;
    fs::path file;
    if (map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0')) {
        // The program is reported under the name it was started with, which need not lead to its
        // file; the kernel knows the file.
        file = "/proc/self/exe";
    } else if (info.dli_fname != nullptr && info.dli_fname[0] != '\0') {
        file = info.dli_fname;
    } else {
        return std::nullopt;
    }
    return canonicalImageFile(file);
}

bool isLoaded(const Registry& r, const Bundle* bundle) {
    return std::find(r.loaded.begin(), r.loaded.end(), bundle) != r.loaded.end();
}

void markLoaded(Registry& r, Bundle* bundle) {
    if (!isLoaded(r, bundle)) r.loaded.push_back(bundle);
}

bool isFile(const fs::path& path) { return FileManager::defaultManager().fileExistsAtPath(path); }

}  // namespace

Bundle::Bundle(fs::path path, fs::path contents, Record info)
    : mPath(std::move(path)),
      mContentsPath(std::move(contents)),
      mResourcePath(mContentsPath / "Resources"),
      mInfo(std::move(info)),
      mTables(std::make_unique<Tables>()) {
    if (const Value* identifier = mInfo.find("CFBundleIdentifier"); identifier != nullptr && identifier->text()) {
        mIdentifier = *identifier->text();
    }
}

Bundle::~Bundle() {
    // A bundle made outside the registry may have been bound: leave nothing that points at it.
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.loaded, this);
    std::erase_if(r.byImage, [this](const auto& entry) { return entry.second == this; });
}

Bundle* Bundle::load(const fs::path& dir) {
    std::error_code ec;
    const fs::path path = fs::canonical(dir, ec);
    if (ec) return nullptr;

    Registry& r = registry();
    {
        std::lock_guard lock(r.mutex);
        if (auto found = r.byDirectory.find(path); found != r.byDirectory.end()) {
            markLoaded(r, found->second.get());
            return found->second.get();
        }
    }

    fs::path contents = path / "Contents";
    std::optional<ByteBuffer> plist = FileManager::defaultManager().contentsAtPath(contents / "Info.plist");
    if (!plist) {
        contents = path;
        plist = FileManager::defaultManager().contentsAtPath(contents / "Info.plist");
    }
    if (!plist) return nullptr;
    std::string error;
    std::optional<Value> info = detail::parsePropertyList(plist->view(), true, &error);
    if (!info || info->dictionary() == nullptr) {
        Log((contents / "Info.plist").string() + ": " + (info ? "not a dictionary" : error));
        return nullptr;
    }
    const Value* identifier = info->dictionary()->find("CFBundleIdentifier");
    if (identifier == nullptr || identifier->text() == nullptr || identifier->text()->empty()) return nullptr;

    auto bundle = std::make_unique<Bundle>(path, contents, *info->dictionary());
    Bundle* result = nullptr;
    {
        std::lock_guard lock(r.mutex);
        // Another thread may have read the same bundle meanwhile: the first one stays.
        auto entry = r.byDirectory.try_emplace(path, std::move(bundle)).first;
        result = entry->second.get();
        markLoaded(r, result);
    }
    return result;  // a bundle that lost the race is destroyed here, outside the lock it takes
}

Bundle* Bundle::withIdentifier(std::string_view identifier) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (Bundle* bundle : r.loaded) {
        if (bundle->identifier() == identifier) return bundle;
    }
    return nullptr;
}

Bundle* Bundle::containingAddress(const void* address) {
    std::optional<fs::path> file = imageFile(address);
    if (!file) return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto found = r.byImage.find(*file);
    if (found == r.byImage.end() || !isLoaded(r, found->second)) return nullptr;
    return found->second;
}

Bundle* Bundle::forClass(const std::type_info& type) { return containingAddress(&type); }

void Bundle::bindImage(const void* address, Bundle* bundle) {
    std::optional<fs::path> file = imageFile(address);
    if (!file || bundle == nullptr) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.byImage[*file] = bundle;
    markLoaded(r, bundle);
}

Bundle* Bundle::registerImageContaining(const void* address) {
    std::optional<fs::path> file = imageFile(address);
    if (!file) return nullptr;
    // A plug-in's code lies in X/Contents/Linux, a framework's in X itself: four levels are plenty.
    fs::path dir = file->parent_path();
    for (int level = 0; level < 4 && !dir.empty(); ++level) {
        std::optional<fs::path> bundleDir;
        if (isFile(dir / "Info.plist")) {
            bundleDir = dir.filename() == "Contents" ? dir.parent_path() : dir;
        } else if (isFile(dir / "Contents" / "Info.plist")) {
            bundleDir = dir;
        }
        if (bundleDir) {
            Bundle* bundle = load(*bundleDir);
            if (bundle != nullptr) bindImage(address, bundle);
            return bundle;
        }
        if (dir == dir.root_path()) break;
        dir = dir.parent_path();
    }
    return nullptr;
}

void Bundle::removeFromLoaded(Bundle* bundle) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase(r.loaded, bundle);
}

std::optional<std::string> Bundle::objectForInfoDictionaryKey(std::string_view key) const {
    const Value* value = mInfo.find(key);
    if (value == nullptr || value->text() == nullptr) return std::nullopt;
    return *value->text();
}

std::optional<fs::path> Bundle::executablePath() const {
    std::optional<std::string> name = objectForInfoDictionaryKey("CFBundleExecutable");
    if (!name || name->empty()) return std::nullopt;
    if (mContentsPath != mPath) return mContentsPath / "Linux" / *name;
    fs::path path = mPath / *name;
    if (!isFile(path)) return std::nullopt;
    return path;
}

namespace {

// The languages to look in, most preferred first, ending with "en".
std::vector<std::string> lookupLanguages() {
    std::vector<std::string> languages = userLanguages();
    if (std::find(languages.begin(), languages.end(), "en") == languages.end()) languages.emplace_back("en");
    return languages;
}

}  // namespace

std::optional<fs::path> Bundle::pathForResource(std::string_view name, std::string_view type) const {
    std::string fileName(name);
    if (!type.empty()) {
        fileName.push_back('.');
        fileName.append(type);
    }
    fs::path path = mResourcePath / fileName;
    if (isFile(path)) return path;
    for (const std::string& language : lookupLanguages()) {
        path = mResourcePath / (language + ".lproj") / fileName;
        if (isFile(path)) return path;
    }
    return std::nullopt;
}

std::string Bundle::localizedStringForKey(std::string_view key, std::string_view value,
                                          std::optional<std::string_view> table) const {
    const std::string tableName(table && !table->empty() ? *table : std::string_view("Localizable"));
    const std::vector<std::string> languages = lookupLanguages();
    std::lock_guard lock(mTables->mutex);
    for (const std::string& language : languages) {
        auto found = mTables->byLanguageAndTable.find(std::pair(language, tableName));
        if (found == mTables->byLanguageAndTable.end()) {
            StringTable parsed;
            const fs::path path = mResourcePath / (language + ".lproj") / (tableName + ".strings");
            if (isFile(path)) {
                std::optional<ByteBuffer> text = FileManager::defaultManager().contentsAtPath(path);
                std::string error;
                std::optional<StringTable> result;
                if (!text) {
                    error = "cannot be read";
                } else {
                    result = parseStringTable(text->view(), &error);
                }
                // Kept as an empty table, so that each bad file is reported once.
                if (result) {
                    parsed = std::move(*result);
                } else {
                    Log(path.string() + ": " + error);
                }
            }
            found = mTables->byLanguageAndTable.emplace(std::pair(language, tableName), std::move(parsed)).first;
        }
        if (auto entry = found->second.find(std::string(key)); entry != found->second.end()) return entry->second;
    }
    return std::string(value.empty() ? key : value);
}

std::vector<std::string> userLanguages() {
    const char* list = nullptr;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* setting = std::getenv(name);
        if (setting != nullptr && *setting != '\0') {
            list = setting;
            break;
        }
    }
    std::vector<std::string> languages;
    if (list == nullptr) return languages;
    auto add = [&languages](std::string language) {
        if (!language.empty() && std::find(languages.begin(), languages.end(), language) == languages.end()) {
            languages.push_back(std::move(language));
        }
    };
    std::string_view rest = list;
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        std::string_view entry = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // "de_DE.UTF-8@euro" names the language "de_DE", then "de".
        entry = entry.substr(0, entry.find_first_of(".@"));
        if (entry.empty() || entry == "C" || entry == "POSIX") continue;
        add(std::string(entry));
        const std::size_t underscore = entry.find('_');
        if (underscore != std::string_view::npos) add(std::string(entry.substr(0, underscore)));
    }
    return languages;
}

}  // namespace Foundation
