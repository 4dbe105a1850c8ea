// How the four exporters size their output: a long text among short ones, and memory that runs out.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport/HeapWatch.h"
#include "Scribant/CSVScribant.h"
#include "Scribant/PlistScribant.h"
#include "Scribant/TabScribant.h"
#include "Scribant/XHTMLScribant.h"
#include "TestSupport/LogCapture.h"

using Foundation::Record;
using Foundation::RecordList;
using Foundation::Value;
using TestSupport::AllocationLimit;

namespace {

struct Exporter {
    const char* name;
    std::unique_ptr<Scribant> scribant;
    std::string memoryMessage;
};

std::vector<Exporter> Exporters() {
    std::vector<Exporter> exporters;
    exporters.push_back({"CSV", std::make_unique<CSVScribant>(), "Delimited text cannot be written: memory ran out"});
    exporters.push_back({"Tab", std::make_unique<TabScribant>(), "Delimited text cannot be written: memory ran out"});
    exporters.push_back({"XHTML", std::make_unique<XHTMLScribant>(), "XHTML table cannot be written: memory ran out"});
    exporters.push_back(
        {"Plist", std::make_unique<PlistScribant>(), "Property list cannot be written as XML: memory ran out"});
    return exporters;
}

// One photo with a long description first, then many with short ones: a guess scaled from the
// first Records asks for tens of gigabytes, where the whole export takes a few megabytes.
RecordList LongTextFirst() {
    RecordList records;
    records.push_back(Record{{"TitleKey", "first"}, {"CommentsKey", std::string(1 << 20, 'x')}});
    for (int i = 0; i < 40'000; ++i) {
        records.push_back(Record{{"TitleKey", "IMG_" + std::to_string(i)}, {"CommentsKey", ""}});
    }
    return records;
}

TEST(ExportSizing, ALongTextAmongShortOnesAsksOnlyForPlausibleRoom) {
    const RecordList records = LongTextFirst();
    for (const Exporter& e : Exporters()) {
        SCOPED_TRACE(e.name);
        // Far above what any of these exports needs, far below what a guess from the first Record asks.
        constexpr std::size_t kLimit = std::size_t{64} << 20;
        std::optional<Foundation::ByteBuffer> bytes;
        std::size_t largest = 0;
        {
            const AllocationLimit limit(kLimit);
            bytes = e.scribant->ExportRecords(records, Foundation::kUTF8StringEncoding, false);
            largest = limit.largestRequest();
        }
        ASSERT_TRUE(bytes);
        EXPECT_GT(bytes->length(), std::size_t{1} << 20);
        EXPECT_LE(largest, kLimit);
    }
}

TEST(ExportSizing, MemoryRunningOutFailsTheExportWithOneLogMessage) {
    // Each export needs more than the limit for its output alone, and a guess that cannot be met is
    // not the failure: the growth past the limit is.
    RecordList records;
    for (int i = 0; i < 20'000; ++i) records.push_back(Record{{"PathKey", "/photos/" + std::to_string(i) + ".jpg"}});
    for (const Exporter& e : Exporters()) {
        SCOPED_TRACE(e.name);
        const TestSupport::LogCapture log;
        std::optional<Foundation::ByteBuffer> bytes;
        {
            const AllocationLimit limit(std::size_t{64} << 10);
            bytes = e.scribant->ExportRecords(records, Foundation::kUTF8StringEncoding, false);
        }
        EXPECT_EQ(bytes, std::nullopt);
        EXPECT_EQ(log.messages(), std::vector<std::string>{e.memoryMessage});
    }
}

TEST(ExportSizing, AReservationMemoryCannotMeetLeavesTheBufferToGrow) {
    // The first Records and every hundredth are ten times as long as the others: the Records that
    // the guesses look at make them several times the output, more than the limit allows, while
    // growing the buffer as it is written needs twice the output at most.
    RecordList records;
    for (int i = 0; i < 25'600; ++i) {
        records.push_back(Record{{"PathKey", std::string(i < 64 || i % 100 == 0 ? 400 : 40, 'p')}});
    }
    for (const Exporter& e : Exporters()) {
        SCOPED_TRACE(e.name);
        const auto unlimited = e.scribant->ExportRecords(records, Foundation::kUTF8StringEncoding, false);
        ASSERT_TRUE(unlimited);
        std::optional<Foundation::ByteBuffer> bytes;
        std::size_t largest = 0;
        {
            const AllocationLimit limit(2 * unlimited->length() + 4096);
            bytes = e.scribant->ExportRecords(records, Foundation::kUTF8StringEncoding, false);
            largest = limit.largestRequest();
        }
        EXPECT_GT(largest, 2 * unlimited->length() + 4096);  // the guess asked for more and was refused
        EXPECT_EQ(bytes, unlimited);
    }
}

}  // namespace
