// Property-list serialization: XML property lists (version 1.0) written directly and read through libplist.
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

/// The bytes of a property list: texts become strings, integers integers, floats reals (the float's
/// exact value), dates dates (whole seconds, UTC), lists arrays and dictionaries dicts, in insertion
/// order. None, with errorDescription set, when the format is not supported, a date's year lies outside
/// 1 to 9999, or a text (value or key) holds a character that XML 1.0 cannot carry (C0 controls other
/// than tab, LF and CR; U+FFFE, U+FFFF) or bytes that are not UTF-8 (encoded surrogates among them):
/// the description names the character or byte and where it stands ("the value of \"TitleKey\" in item 3", items counted from 1).
std::optional<ByteBuffer> dataFromPropertyList(const Value& plist, PropertyListFormat format,
                                               std::string* errorDescription);
/// The same for a list of Records written as an array of dictionaries, without copying the list.
std::optional<ByteBuffer> dataFromPropertyList(const RecordList& plist, PropertyListFormat format,
                                               std::string* errorDescription);

/// Reads an XML (or binary) property list back. Strings give texts, integers that fit in 32 bits
/// integers, reals floats, dates dates, arrays lists, dicts dictionaries. None, with errorDescription
/// set, for malformed data or other kinds (data, booleans, wider integers, and dates outside
/// 1932-12-13 to 2069-01-19, which libplist 2.2 cannot hold).
std::optional<Value> propertyListFromData(std::string_view data, std::string* errorDescription);

}  // namespace Foundation
