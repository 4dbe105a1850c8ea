// A program of another project: exports a small Record list through the installed Scribant, as CSV
// and as JSON, and says which framework it found.
#include <chrono>
#include <cstdint>
#include <iostream>

#include "Foundation/Bundle.h"
#include "Scribant/CSVScribant.h"
#include "Scribant/JSONScribant.h"

// Runs two fixed records through the CSV and JSON exporters and prints each result under a heading
// with its description and extension. Both exporters are used through their shared Scribant base,
// so one loop serves both. The exit code is 1 as soon as an export yields no bytes, otherwise 0.
int main() {
    using namespace std::chrono;
    const Foundation::Date taken{sys_days{year{2024} / 5 / 1} + hours{12} + minutes{34} + seconds{56}};
    // The first record gives each key a heading text, the second a value of another type per key.
    // The title's comma and quotes make CSV quoting and JSON escaping show in the output.
    const Foundation::RecordList records = {
        Foundation::Record{{"TitleKey", "Title"}, {"RatingKey", "Rating"}, {"WidthKey", "Width"},
                           {"CreatedDateKey", "Created"}},
        Foundation::Record{{"TitleKey", "Harbour, \"evening\""}, {"RatingKey", std::int32_t{4}},
                           {"WidthKey", 4032.0f}, {"CreatedDateKey", taken}},
    };
    const Foundation::Bundle* bundle = Scribant::GetBundle();
    std::cout << "framework: " << (bundle != nullptr ? bundle->bundlePath().string() : "(none)") << "\n";
    const CSVScribant csv;
    const JSONScribant json;
    for (const Scribant* exporter : {static_cast<const Scribant*>(&csv), static_cast<const Scribant*>(&json)}) {
        const auto bytes = exporter->ExportRecords(records, Foundation::kUTF8StringEncoding, false);
        if (!bytes) return 1;
        std::cout << "== " << exporter->GetDescription().value_or("(no description)") << " ("
                  << exporter->GetExtension() << ")\n"
                  << bytes->view();
    }
    return 0;
}
