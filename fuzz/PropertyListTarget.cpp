// Fuzz target: the property-list reader (XML and binary), and the writer on what it read.
#include <string_view>

#include "Foundation/PropertyList.h"
#include "FuzzTargets.h"

using Foundation::PropertyListFormat;

int FuzzTargets::propertyList(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::optional<Foundation::Value> read =
        Foundation::propertyListFromData(std::string_view(reinterpret_cast<const char*>(data), size), &error);
    if (!read) {
        expect(!error.empty(), "a refused property list says why");
        return 0;
    }
    // What was read can be written, unless it holds a text XML cannot carry (binary lists can).
    const std::optional<Foundation::ByteBuffer> written =
        Foundation::dataFromPropertyList(*read, PropertyListFormat::XML_v1_0, &error);
    if (!written) {
        expect(!error.empty(), "a property list that cannot be written says why");
        return 0;
    }
    // Writing once settles what the format cannot keep (fractions of a second): from then on a list
    // reads back as itself and writes the same bytes again.
    const std::optional<Foundation::Value> reread = Foundation::propertyListFromData(written->view(), &error);
    expect(reread.has_value(), "a written property list does not read back: " + error);
    if (!reread) return 0;
    const std::optional<Foundation::ByteBuffer> rewritten =
        Foundation::dataFromPropertyList(*reread, PropertyListFormat::XML_v1_0, &error);
    expect(rewritten.has_value(), "a property list read back cannot be written again: " + error);
    if (!rewritten) return 0;
    expect(rewritten->view() == written->view(), "a property list read back writes other bytes");
    return 0;
}
