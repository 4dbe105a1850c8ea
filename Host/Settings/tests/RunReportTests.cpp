// RunReport: a run goes through only when it reports its export written and logs nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Settings/RunReport.h"

namespace {

using Lines = std::vector<std::string>;

TEST(RunReport, FailuresAreTheLogElseTheReportedReasonElseThatNothingWasReported) {
    const std::string kNotWritten = "Nothing written to /tmp/a.csv: the csv export failed";
    enum class Told { Written, NotWritten, Nothing };
    struct Case {
        const char* name;
        Lines logged;
        Told told;
        Lines failures;
    };
    const Case cases[] = {
        {"written", {}, Told::Written, {}},
        {"not written, said only in the report", {}, Told::NotWritten, {kNotWritten}},
        {"not written, logged and reported", {kNotWritten}, Told::NotWritten, {kNotWritten}},
        {"written, but something was logged", {"a failure"}, Told::Written, {"a failure"}},
        {"nothing reported", {}, Told::Nothing, {"nothing was written to /tmp/a.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::RunReport report;
        if (c.told == Told::Written) report.exportEnded(nullptr, ExportHost::WriteOutcome());
        if (c.told == Told::NotWritten) report.exportEnded(nullptr, Foundation::failure(kNotWritten));
        report.cancel(nullptr);
        EXPECT_EQ(report.failures(c.logged, "/tmp/a.csv"), c.failures);
    }
}

TEST(RunReport, AnEarlierRunsReportDoesNotCountForTheNext) {
    Settings::RunReport report;
    report.exportEnded(nullptr, ExportHost::WriteOutcome());
    EXPECT_EQ(report.failures({}, "standard output"), Lines{});
    report.clear();
    EXPECT_EQ(report.failures({}, "standard output"), Lines{"nothing was written to standard output"});
}

}  // namespace
