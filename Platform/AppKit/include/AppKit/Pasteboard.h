// Pasteboards: typed data for drag and drop.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/ByteBuffer.h"
#include "Foundation/Object.h"
#include "Foundation/Value.h"

namespace AppKit {

/// Typed data; property lists are stored as XML property-list bytes, as they would cross processes.
class Pasteboard {
public:
    /// Clears the pasteboard and declares the types it will hold; answers the change count.
    std::int32_t declareTypes(std::vector<std::string> types, Foundation::Object* owner);
    const std::vector<std::string>& types() const { return mTypes; }
    /// Stores bytes under a declared type; false when type was not declared.
    bool setData(Foundation::ByteBuffer data, std::string_view type);
    std::optional<Foundation::ByteBuffer> dataForType(std::string_view type) const;
    /// Stores plist as an XML property list under a declared type; false when it cannot.
    bool setPropertyList(const Foundation::Value& plist, std::string_view type);
    /// The property list stored under type, or none (no data, or not a property list).
    std::optional<Foundation::Value> propertyListForType(std::string_view type) const;
    std::int32_t changeCount() const { return mChangeCount; }

private:
    std::vector<std::string> mTypes;
    std::map<std::string, Foundation::ByteBuffer, std::less<>> mData;
    std::int32_t mChangeCount = 0;
};

}  // namespace AppKit
