// Pasteboards: declared types, their bytes, and property lists stored as XML.
#include "AppKit/Pasteboard.h"

#include <algorithm>

#include "Foundation/PropertyList.h"

namespace AppKit {

// Starts a new set of contents: the old types and their bytes go, and the change count rises by
// one even when the same types are declared again. A type named twice is kept once, at its first
// place.
std::int32_t Pasteboard::declareTypes(std::vector<std::string> types, Foundation::Object* owner) {
    (void)owner;
    mTypes.clear();
    for (std::string& type : types) {
        if (std::find(mTypes.begin(), mTypes.end(), type) == mTypes.end()) mTypes.push_back(std::move(type));
    }
    // dataForType looks only at mData, so bytes left here would still be found under a type no
    // longer declared.
    mData.clear();
    return ++mChangeCount;
}

bool Pasteboard::setData(Foundation::ByteBuffer data, std::string_view type) {
    // Only a declared type takes bytes, so declareTypes has to come first; otherwise nothing is
    // stored.
    if (std::find(mTypes.begin(), mTypes.end(), type) == mTypes.end()) return false;
    auto found = mData.find(type);
    if (found != mData.end()) {
        found->second = std::move(data);
    } else {
        mData.emplace(std::string(type), std::move(data));
    }
    return true;
}

std::optional<Foundation::ByteBuffer> Pasteboard::dataForType(std::string_view type) const {
    auto found = mData.find(type);
    if (found == mData.end()) return std::nullopt;
    return found->second;
}

bool Pasteboard::setPropertyList(const Foundation::Value& plist, std::string_view type) {
    std::string error;
    std::optional<Foundation::ByteBuffer> bytes =
        Foundation::dataFromPropertyList(plist, Foundation::PropertyListFormat::XML_v1_0, &error);
    // A value that cannot be written as XML leaves any bytes already stored under the type
    // untouched.
    if (!bytes) return false;
    return setData(std::move(*bytes), type);
}

std::optional<Foundation::Value> Pasteboard::propertyListForType(std::string_view type) const {
    auto found = mData.find(type);
    if (found == mData.end()) return std::nullopt;
    std::string error;
    return Foundation::propertyListFromData(found->second.view(), &error);
}

}  // namespace AppKit
