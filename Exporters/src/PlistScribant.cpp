// PlistScribant: the XML property-list exporter.
#include "Scribant/PlistScribant.h"

#include <string>

#include "Foundation/Log.h"
#include "Foundation/PropertyList.h"
#include "MemoryGuard.h"

// Passes the whole list of Records to Foundation's property-list writer and asks for XML. The
// writer either yields the bytes or fills in an error text, which is then logged. The encoding and
// the flag have no effect on the result.
PlistScribant::PlistScribant()
    : Scribant("plist", GetLocalizedStringForKey("PlistDescriptionKey", "Scribant"), kFormatPlist) {}

PlistScribant::~PlistScribant() = default;

std::optional<Foundation::ByteBuffer> PlistScribant::ExportRecords(const Foundation::RecordList& records,
                                                                   Foundation::StringEncoding /*encoding*/,
                                                                   bool /*flag*/) const {
    return scribant::detail::NoneWhenMemoryRunsOut(
        [&]() -> std::optional<Foundation::ByteBuffer> {
            std::string errorDescription;
            std::optional<Foundation::ByteBuffer> data = Foundation::dataFromPropertyList(
                records, Foundation::PropertyListFormat::XML_v1_0, &errorDescription);
            // A list that the writer turns down is reported with the writer's own text, and data
            // goes back as none.
            if (!data) Foundation::Log(errorDescription);
            return data;
        },
        "Property list cannot be written as XML: memory ran out");
}
