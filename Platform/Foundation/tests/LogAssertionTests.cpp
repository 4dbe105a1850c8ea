// The log, the assertion handler and the root object's defaults.
#include <fcntl.h>
#include <unistd.h>

#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "Foundation/Assertion.h"
#include "Foundation/Log.h"
#include "Foundation/Object.h"
#include "TestSupport/Files.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using namespace Foundation;
using TestSupport::LogCapture;

// Sends standard error to a file while alive.
class StandardErrorToFile {
public:
    explicit StandardErrorToFile(const std::filesystem::path& path) {
        // Whatever is still buffered belongs to the old target, so it is flushed before the
        // descriptor changes.
        std::fflush(stderr);
        // Keeps a second descriptor for the original standard error, which the destructor puts
        // back.
        mSaved = ::dup(STDERR_FILENO);
        // O_APPEND makes each write go to the current end of the file, so writes from different
        // threads cannot overwrite each other. Once dup2 has copied it, fd itself is no longer
        // needed and is closed.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StandardErrorToFile() {
        ::dup2(mSaved, STDERR_FILENO);
        ::close(mSaved);
    }

private:
    int mSaved;
};

// Eight threads log 200 messages each. Every line must come out whole and exactly once, 1600 in
// all.
TEST(LogTest, DefaultSinkWritesWholeLinesFromManyThreads) {
    TestSupport::TemporaryDirectory dir;
    const auto file = dir / "stderr.txt";
    constexpr int kThreads = 8;
    constexpr int kMessages = 200;
    // Long lines make it likelier that a sink writing a message in pieces is caught mixing them.
    const std::string padding(2000, '.');
    {
        // The inner block ends the redirection before the file is read, so failure messages from
        // the checks below reach the real standard error.
        StandardErrorToFile redirect(file);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop changes it; padding may be captured by
            // reference since the threads are joined while it is alive.
            threads.emplace_back([t, &padding] {
                for (int m = 0; m < kMessages; ++m) Log(std::to_string(t) + ":" + std::to_string(m) + padding);
            });
        }
        for (std::thread& thread : threads) thread.join();
    }
    std::istringstream lines(TestSupport::readFile(file).value());
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_GE(line.size(), padding.size()) << "interleaved line";
        // The line must end in the full padding and, below, have no dot before it. Two messages
        // run together, such as 1:2 with its dots followed by 3:4 with its own, leave dots in head
        // and fail there.
        ASSERT_EQ(line.compare(line.size() - padding.size(), padding.size(), padding), 0) << "interleaved line";
        const std::string head = line.substr(0, line.size() - padding.size());
        ASSERT_EQ(head.find('.'), std::string::npos) << "interleaved line";
        // A second insertion of the same head means that a message was written twice; the count
        // after the loop finds lost ones.
        ASSERT_TRUE(seen.insert(head).second) << head;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kMessages));
}

TEST(LogTest, SinkReplacementAndRestore) {
    std::vector<std::string> first;
    // setLogSink answers the sink it replaces. The test keeps that one and sets it again at the
    // end, because the lambdas refer to local vectors that must not be used after it.
    LogSink previous = setLogSink([&first](std::string_view m) { first.emplace_back(m); });
    Log("one");
    std::vector<std::string> second;
    LogSink replaced = setLogSink([&second](std::string_view m) { second.emplace_back(m); });
    ASSERT_TRUE(replaced);
    Log("two");
    // Called directly, not through Log, so the text lands in first although the second sink is the
    // one in force.
    replaced("three");  // the sink answered is the one that was set
    setLogSink(std::move(previous));
    EXPECT_EQ(first, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(second, (std::vector<std::string>{"two"}));
}

// Log must not hold a plain lock while it calls the sink, or the inner call would wait for itself
// for ever.
TEST(LogTest, ASinkMayLogItself) {
    std::vector<std::string> messages;
    LogSink previous = setLogSink([&messages](std::string_view m) {
        messages.emplace_back(m);
        // Only the outer text logs again, which ends the recursion after one step.
        if (m == "outer") Log("inner");
    });
    Log("outer");
    setLogSink(std::move(previous));
    EXPECT_EQ(messages, (std::vector<std::string>{"outer", "inner"}));
}

TEST(AssertionTest, DefaultHandlerLogsOneLineAndRaises) {
    LogCapture log;
    const int object = 0;
    try {
        parameterAssert(false, "index < count", "-[Gleanery moveKeys:toIndex:]", &object, "Plugin/main/Gleanery", 42);
        // Reached only if nothing was thrown; without it the checks in the catch block would be
        // skipped and the test would pass.
        FAIL() << "no exception";
    } catch (const AssertionFailure& failure) {
        // The exception's text is the description alone. Method, file and line travel in fields of
        // their own and are joined only in the logged line.
        EXPECT_STREQ(failure.what(), "Invalid parameter not satisfying: index < count");
        EXPECT_EQ(failure.description(), "Invalid parameter not satisfying: index < count");
        EXPECT_EQ(failure.method(), "-[Gleanery moveKeys:toIndex:]");
        EXPECT_EQ(failure.file(), "Plugin/main/Gleanery");
        EXPECT_EQ(failure.line(), 42);
    }
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"*** Assertion failure in -[Gleanery moveKeys:toIndex:], "
                                        "Plugin/main/Gleanery:42: Invalid parameter not satisfying: index < count"}));
}

TEST(AssertionTest, TrueConditionDoesNothing) {
    LogCapture log;
    EXPECT_NO_THROW(parameterAssert(true, "x", "m", nullptr, "f", 1));
    EXPECT_TRUE(log.messages().empty());
}

TEST(AssertionTest, ReplacedHandlerReceivesEverythingAndRestores) {
    struct Recorder : AssertionHandler {
        // The arguments are views, so their text is copied into strings that outlive the call.
        // This handler returns instead of throwing, and parameterAssert then returns to its caller
        // as well.
        void handleFailureInMethod(std::string_view method, const void* object, std::string_view file, int line,
                                   std::string_view description) override {
            calls.push_back(std::string(method) + "|" + std::string(file) + "|" + std::to_string(line) + "|" +
                            std::string(description));
            objects.push_back(object);
        }
        std::vector<std::string> calls;
        std::vector<const void*> objects;
    } recorder;
    // The answer is the handler in force until now. recorder is a local object, so it has to be
    // taken out again before the test ends.
    AssertionHandler* previous = AssertionHandler::setCurrentHandler(&recorder);
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(&AssertionHandler::currentHandler(), &recorder);
    const int object = 0;
    parameterAssert(false, "row >= 0", "m", &object, "f", 7);
    // Passing null brings back the handler that was in force at the start, as the next line
    // confirms.
    EXPECT_EQ(AssertionHandler::setCurrentHandler(nullptr), &recorder);
    EXPECT_EQ(&AssertionHandler::currentHandler(), previous);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"m|f|7|Invalid parameter not satisfying: row >= 0"}));
    EXPECT_EQ(recorder.objects, (std::vector<const void*>{&object}));
    LogCapture log;
    // With the recorder gone a failed condition throws again.
    EXPECT_THROW(parameterAssert(false, "x", "m", nullptr, "f", 1), AssertionFailure);
}

// An Object that nobody has specialised answers false to all three calls. An exception from one of
// them would fail the test too.
TEST(ObjectTest, DefaultsAnswerNo) {
    Object object;
    Object other;
    EXPECT_FALSE(object.setOutlet("mPlugin", &other));
    EXPECT_FALSE(object.respondsToAction("clickedCopyAll:"));
    EXPECT_FALSE(object.performAction("clickedCopyAll:", &other));
}

}  // namespace
