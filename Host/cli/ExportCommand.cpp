// The export command: photos and plug-in opened, settings worked as a user would, the run watched
// and its outcome told; and the two listings.
#include "ExportCommand.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <filesystem>
#include <iostream>
#include <mutex>

#include "AppKit/Window.h"
#include "FieldNames.h"
#include "Foundation/Log.h"
#include "HostSession.h"
#include "SettingsDriver.h"
#include "TerminalProgress.h"

namespace Cli {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStandardOutput = "standard output";

// Lines for the user on standard error, above the progress bar while one is drawn.
class Reporter {
public:
    void setProgress(TerminalProgress* progress) { mProgress = progress; }
    void say(const std::string& line) {
        const std::string text = "gleanery: " + line;
        if (mProgress != nullptr) {
            mProgress->printLine(text);
        } else {
            std::cerr << text << '\n' << std::flush;
        }
    }
    void warning(const std::string& line) { say("warning: " + line); }
    void error(const std::string& line) { say("error: " + line); }

private:
    TerminalProgress* mProgress = nullptr;
};

// Takes over the log while it lives: during the run it keeps what the plug-in and the exporters
// log, which is how a failure reaches the host; other messages are passed on as warnings.
class LogCapture {
public:
    explicit LogCapture(Reporter& reporter) : mReporter(reporter) {
        mPrevious = Foundation::setLogSink([this](std::string_view message) { take(message); });
    }
    ~LogCapture() { Foundation::setLogSink(std::move(mPrevious)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void record(bool on) {
        std::lock_guard lock(mMutex);
        mRecording = on;
    }
    std::vector<std::string> recorded() {
        std::lock_guard lock(mMutex);
        return mRecorded;
    }

private:
    void take(std::string_view message) {
        {
            std::lock_guard lock(mMutex);
            if (mRecording) {
                mRecorded.emplace_back(message);
                return;
            }
        }
        mReporter.warning(std::string(message));
    }

    Reporter& mReporter;
    Foundation::LogSink mPrevious;
    std::mutex mMutex;
    bool mRecording = false;
    std::vector<std::string> mRecorded;
};

// A private folder for an export bound for standard output; removed with what it holds.
class TemporaryFolder {
public:
    TemporaryFolder() = default;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!mPath.empty()) fs::remove_all(mPath, ignored);
    }
    bool make(std::string* error) {
        std::error_code failure;
        fs::path base = fs::temp_directory_path(failure);
        if (failure) base = "/tmp";
        std::string pattern = (base / "gleanery-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            *error = "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
            return false;
        }
        mPath = pattern;
        return true;
    }
    const fs::path& path() const { return mPath; }

private:
    fs::path mPath;
};

// The plug-in writes files by replacing them, which would leave a shell's redirection behind; so
// an export for standard output is written to a file of our own and its bytes then copied to fd 1,
// wherever that leads (a pipe, a terminal, a file opened for appending).
bool copyToStandardOutput(const fs::path& file, std::string* error) {
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        *error = "cannot read the export back from " + file.string() + ": " + std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) *error = "cannot read the export back from " + file.string() + ": " + std::strerror(errno);
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; done < got && ok;) {
            const ssize_t put = ::write(STDOUT_FILENO, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) {
                *error = std::string(kStandardOutput) + ": " + std::strerror(errno);
                ok = false;
            } else {
                done += put;
            }
        }
        if (!ok) break;
    }
    ::close(in);
    return ok;
}

std::string replaced(std::string text, const std::string& what, std::string_view with) {
    if (what.empty()) return text;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string photoCount(std::int32_t count) { return std::to_string(count) + (count == 1 ? " photo" : " photos"); }

using Rows = std::vector<std::pair<std::string, std::string>>;

// Prints rows of two columns, the first padded to its widest entry.
void printColumns(const Rows& rows) {
    const auto points = [](const std::string& text) {
        std::size_t n = 0;
        for (unsigned char c : text) n += (c & 0xC0) != 0x80;
        return n;
    };
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, points(row.first));
    for (const auto& row : rows)
        std::cout << row.first << std::string(width - points(row.first) + 2, ' ') << row.second << '\n';
    std::cout << std::flush;
}

// Opens the plug-in over no photos and prints what rowsOf reads from its settings view.
int printListing(const std::function<Rows(SettingsDriver&)>& rowsOf) {
    Reporter reporter;
    try {
        std::string error;
        PhotoFolderSource::Options noPhotos;
        noPhotos.workers = 1;
        std::optional<HostSession> session = HostSession::open({}, std::move(noPhotos), &error);
        std::unique_ptr<SettingsDriver> settings;
        if (session) settings = SettingsDriver::attach(*session->plugin, &error);
        if (settings == nullptr) {
            reporter.error(error);
            return kExitFailure;
        }
        printColumns(rowsOf(*settings));
        return kExitSuccess;
    } catch (const std::exception& raised) {
        reporter.error(std::string("the plug-in failed: ") + raised.what());
    }
    return kExitFailure;
}

int exportWith(const ExportOptions& options, Reporter& reporter) {
    LogCapture log(reporter);
    PhotoFolderSource::Options sourceOptions;
    sourceOptions.workers = options.jobs;
    sourceOptions.warn = [&reporter](const std::string& message) { reporter.warning(message); };

    std::vector<fs::path> paths(options.paths.begin(), options.paths.end());
    std::string error;
    std::optional<HostSession> session = HostSession::open(std::move(paths), std::move(sourceOptions), &error);
    if (!session) {
        reporter.error(error);
        return kExitFailure;
    }
    ExportHost::ExportPluginProtocol& plugin = session->plugin->plugin();
    std::unique_ptr<SettingsDriver> settings = SettingsDriver::attach(*session->plugin, &error);
    if (settings == nullptr) {
        reporter.error(error);
        return kExitFailure;
    }

    // What the user asked for, in the plug-in's own names; a name it does not offer is a usage error.
    std::optional<FieldList> fields;
    if (options.fields) {
        fields = fieldsNamed(settings->availableFields(), *options.fields, &error);
        if (!fields) {
            reporter.error(error);
            return kExitUsage;
        }
    } else if (!options.allFields) {
        fields = fieldsWithKeys(settings->availableFields(), defaultFieldKeys(), &error);
        if (!fields) {
            reporter.error(error);
            return kExitFailure;
        }
    }
    const FormatList formats = settings->formats();
    const std::optional<std::size_t> format = formatNamed(formats, options.format.value_or("csv"), &error);
    if (!format) {
        reporter.error(error);
        return options.format ? kExitUsage : kExitFailure;
    }

    const bool chosen = fields ? settings->chooseFields(*fields, &error) : settings->chooseAllFields(&error);
    if (!chosen) {
        reporter.error(error);
        return kExitFailure;
    }
    settings->setHeader(options.header);
    settings->chooseFormat(*format);

    // The destination prompt, answered with -o or with what the plug-in proposes.
    const bool toStandardOutput = options.output && *options.output == "-";
    TemporaryFolder staging;
    std::string destination;
    if (toStandardOutput) {
        if (!staging.make(&error)) {
            reporter.error(error);
            return kExitFailure;
        }
        destination = (staging.path() / plugin.defaultFileName()).string();
    } else if (options.output) {
        std::error_code ignored;
        destination = fs::is_directory(*options.output, ignored)
                          ? (fs::path(*options.output) / plugin.defaultFileName()).string()
                          : *options.output;
        if (!plugin.validateUserCreatedPath(destination)) {
            reporter.error("the plug-in does not accept the destination " + destination);
            return kExitFailure;
        }
    } else {
        destination = plugin.getDestinationPath();
    }
    const std::string shownDestination = toStandardOutput ? std::string(kStandardOutput) : destination;

    // The export dialog that holds the settings view; the progress sheet is attached to it.
    AppKit::Window dialog;
    dialog.setContentView(plugin.settingsView());
    dialog.makeKeyAndOrderFront(nullptr);
    std::unique_ptr<TerminalProgress> progress;
    if (!options.quiet && ::isatty(STDERR_FILENO)) progress = TerminalProgress::attach(*session->plugin, STDERR_FILENO);
    reporter.setProgress(progress.get());

    log.record(true);
    plugin.startExport(destination);
    log.record(false);
    reporter.setProgress(nullptr);
    progress.reset();
    dialog.orderOut(nullptr);

    const std::string stagedPath = toStandardOutput ? destination : std::string();
    const std::vector<std::string> failures = log.recorded();
    for (const std::string& failure : failures) reporter.error(replaced(failure, stagedPath, kStandardOutput));
    if (!failures.empty()) return kExitFailure;
    std::error_code ignored;
    if (!fs::exists(destination, ignored)) {
        reporter.error("nothing was written to " + shownDestination);
        return kExitFailure;
    }
    if (toStandardOutput && !copyToStandardOutput(destination, &error)) {
        reporter.error(error);
        return kExitFailure;
    }
    if (!options.quiet) {
        const std::string closing = "Exported " + photoCount(session->photos->imageCount()) + " to " + shownDestination;
        (toStandardOutput ? std::cerr : std::cout) << closing << '\n' << std::flush;
    }
    return kExitSuccess;
}

}  // namespace

int runExport(const ExportOptions& options) {
    Reporter reporter;
    // The plug-in's own checks raise; they stay on this side of main.
    try {
        return exportWith(options, reporter);
    } catch (const std::exception& raised) {
        reporter.error(std::string("the plug-in failed: ") + raised.what());
    } catch (...) {
        reporter.error("the plug-in failed");
    }
    return kExitFailure;
}

int listFields() {
    return printListing([](SettingsDriver& settings) {
        Rows rows;
        for (const Field& field : settings.availableFields()) rows.emplace_back(field.label, field.key);
        return rows;
    });
}

int listFormats() {
    return printListing([](SettingsDriver& settings) {
        Rows rows;
        for (const Format& format : settings.formats()) rows.emplace_back(format.description, format.extension);
        return rows;
    });
}

}  // namespace Cli
