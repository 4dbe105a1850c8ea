// Writes a few photo records to standard output with Scribant: as CSV with a row of labels first, or,
// given the argument json, as JSON.
#include <chrono>
#include <cstdint>
#include <iostream>
#include <string_view>

#include "Scribant/CSVScribant.h"
#include "Scribant/JSONScribant.h"

int main(int argc, char** argv) {
    using namespace std::chrono;
    using Foundation::Date;
    using Foundation::Record;

    // A Record keeps its keys in the order they are given; its values are written in that order.
    Foundation::RecordList photos = {
        Record{{"title", "Harbour, evening"}, {"rating", std::int32_t{4}}, {"width", 4032.0f},
               {"taken", Date{sys_days{2024y / May / 1} + 18h + 5min}}},
        Record{{"title", "The \"old\" lake"}, {"rating", std::int32_t{2}}, {"width", 640.0f},
               {"taken", Date{sys_days{2023y / August / 14} + 7h + 30min + 15s}}},
    };

    const CSVScribant csv;
    const JSONScribant json;
    const Scribant* exporter = &csv;
    if (argc > 1 && std::string_view(argv[1]) == "json") {
        exporter = &json;
    } else {
        // CSV writes values and never keys: the header row is a first Record holding the labels.
        photos.insert(photos.begin(),
                      Record{{"title", "Title"}, {"rating", "Rating"}, {"width", "Width"}, {"taken", "Taken"}});
    }

    // 4 (kUTF8StringEncoding) asks for UTF-8; the flag is read by no exporter.
    const auto bytes = exporter->ExportRecords(photos, Foundation::kUTF8StringEncoding, false);
    if (!bytes) {
        std::cerr << "scribant-example: the " << exporter->GetExtension() << " export failed\n";
        return 1;
    }
    std::cout << bytes->view();
    return 0;
}
