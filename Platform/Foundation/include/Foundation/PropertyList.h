// Property-list serialization to and from XML property lists (version 1.0), through libplist.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/ByteBuffer.h"
#include "Foundation/Value.h"

namespace Foundation {

enum class PropertyListFormat : std::uint32_t {
    XML_v1_0 = 100,
    Binary_v1_0 = 200,
};

/// The bytes of a property list: texts become strings, integers integers, floats reals, dates dates,
/// lists arrays and dictionaries dicts. None, with errorDescription set, when the format is not
/// supported or a text holds a character that XML 1.0 cannot carry (C0 controls other than tab, LF and
/// CR; U+FFFE, U+FFFF; invalid UTF-8): the description names the character and the key it stands under.
std::optional<ByteBuffer> dataFromPropertyList(const Value& plist, PropertyListFormat format,
                                               std::string* errorDescription);
/// The same for a list of Records written as an array of dictionaries, without copying the list.
std::optional<ByteBuffer> dataFromPropertyList(const RecordList& plist, PropertyListFormat format,
                                               std::string* errorDescription);

/// Reads an XML (or binary) property list back. Strings give texts, integers that fit in 32 bits
/// integers, reals floats, dates dates, arrays lists, dicts dictionaries. None, with errorDescription
/// set, for malformed data or other kinds (data, booleans, wider integers).
std::optional<Value> propertyListFromData(std::string_view data, std::string* errorDescription);

}  // namespace Foundation
