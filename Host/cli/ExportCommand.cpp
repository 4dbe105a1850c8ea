// The export command: photos and plug-in opened, settings worked as a user would, the run watched
// and its outcome told; and the two listings.
#include "ExportCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>

#include "AppKit/Window.h"
#include "Foundation/DestinationFile.h"
#include "Foundation/UTF8.h"
#include "HostSession.h"
#include "LibraryCommands.h"
#include "PathList.h"
#include "Settings/ExportLog.h"
#include "Settings/FieldNames.h"
#include "Settings/FormatOfPath.h"
#include "Settings/Outcome.h"
#include "Settings/SettingsChoice.h"
#include "Settings/SettingsDriver.h"
#include "TerminalProgress.h"

namespace Cli {

namespace fs = std::filesystem;
using Settings::Field;
using Settings::Format;
using Settings::SettingsDriver;
using Settings::kExitFailure;
using Settings::kExitSuccess;

namespace {

constexpr std::string_view kStandardOutput = "standard output";
constexpr std::string_view kStandardOutputPath = "/dev/stdout";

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

std::string replaced(std::string text, const std::string& what, std::string_view with) {
    if (what.empty()) return text;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

using Rows = std::vector<std::pair<std::string, std::string>>;

// Prints rows of two columns, the first padded to its widest entry (a row without a second, alone).
void printColumns(const Rows& rows) {
    const auto points = [](const std::string& text) { return Foundation::UTF8::codePointCount(text); };
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, points(row.first));
    for (const auto& row : rows) {
        std::cout << row.first;
        if (!row.second.empty()) std::cout << std::string(width - points(row.first) + 2, ' ') << row.second;
        std::cout << '\n';
    }
}

// Opens the plug-in over no photos and prints what rowsOf reads from its settings view.
int printListing(const std::function<Rows(SettingsDriver&)>& rowsOf) {
    Reporter reporter;
    try {
        std::string error;
        std::optional<HostSession> session = HostSession::open(&error);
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

// The bar while a run shows it; lines for the user go above it meanwhile.
class ScopedProgress {
public:
    ScopedProgress(Reporter& reporter, std::unique_ptr<TerminalProgress> progress)
        : mReporter(reporter), mProgress(std::move(progress)) {
        mReporter.setProgress(mProgress.get());
    }
    ~ScopedProgress() { mReporter.setProgress(nullptr); }
    ScopedProgress(const ScopedProgress&) = delete;
    ScopedProgress& operator=(const ScopedProgress&) = delete;

private:
    Reporter& mReporter;
    std::unique_ptr<TerminalProgress> mProgress;
};

// The -o file, when -o names one: not standard output, nor a folder for the plug-in's file name.
std::optional<std::string> outputFile(const ExportOptions& options) {
    if (!options.output || *options.output == "-") return std::nullopt;
    std::error_code ignored;
    if (fs::is_directory(*options.output, ignored)) return std::nullopt;
    return options.output;
}

// The name of the format the -o file's extension stands for; none without one. A named --format
// wins: an extension that says otherwise is worth a warning, as is one that no format has.
std::optional<std::string> formatOfOutput(const ExportOptions& options, const Settings::FormatList& formats,
                                          Reporter& reporter) {
    const std::optional<std::string> file = outputFile(options);
    const std::optional<std::string> named = file ? Settings::extensionFormatName(*file) : std::nullopt;
    if (!named) return std::nullopt;
    std::string ignored;
    const std::optional<std::size_t> byExtension = Settings::formatNamed(formats, *named, &ignored);
    if (options.format) {
        const std::optional<std::size_t> chosen = Settings::formatNamed(formats, *options.format, &ignored);
        if (byExtension && chosen && *byExtension != *chosen) {
            reporter.warning(*file + ": the extension is that of " + formats[*byExtension].description +
                             ", but --format writes " + formats[*chosen].description);
        }
        return std::nullopt;
    }
    if (!byExtension) {
        reporter.warning(*file + ": no format has the extension " + *named + "; writing CSV");
        return std::nullopt;
    }
    return named;
}

// What the options ask of the settings view; without them, the -o file's format, else CSV.
Settings::SettingsChoice choiceOf(const ExportOptions& options, std::optional<std::string> formatOfFile) {
    Settings::SettingsChoice choice;
    choice.fieldNames = options.fields;
    choice.allFields = options.allFields;
    choice.defaultFieldKeys = Settings::defaultFieldKeys();
    choice.formatName = options.format;
    choice.defaultFormatName = formatOfFile ? std::move(formatOfFile) : std::optional<std::string>("csv");
    choice.header = options.header;
    return choice;
}

// The answer to the destination prompt: -o, the plug-in's file name in the -o folder, standard output
// (written where it leads, a shell's redirection included), or the plug-in's own proposal. None when
// it cannot be given.
std::optional<std::string> answerPrompt(ExportHost::ExportPluginProtocol& plugin, const ExportOptions& options,
                                        Reporter& reporter) {
    if (!options.output) return plugin.getDestinationPath();
    if (*options.output == "-") return std::string(kStandardOutputPath);
    std::error_code ignored;
    const std::string chosen = fs::is_directory(*options.output, ignored)
                                   ? (fs::path(*options.output) / plugin.defaultFileName()).string()
                                   : *options.output;
    if (!plugin.validateUserCreatedPath(chosen)) {
        reporter.error("the plug-in does not accept the destination " + chosen);
        return std::nullopt;
    }
    return chosen;
}

// The photos' paths: those named, then those listed by --files-from; none, with error set, when the
// list cannot be read.
std::optional<std::vector<fs::path>> photoPaths(const ExportOptions& options, std::string* error) {
    std::vector<fs::path> paths(options.paths.begin(), options.paths.end());
    if (options.filesFrom) {
        const auto listed = readPathList(*options.filesFrom, options.nulSeparated, error);
        if (!listed) return std::nullopt;
        paths.insert(paths.end(), listed->begin(), listed->end());
    }
    return paths;
}

// Works the settings, answers the prompt, checks the destination, reads the photos, runs the export
// and tells how it went.
int exportThrough(HostSession& session, const ExportOptions& options, const std::vector<fs::path>& paths,
                  Settings::ExportLog& log, Reporter& reporter) {
    ExportHost::ExportPluginProtocol& plugin = session.plugin->plugin();
    std::string error;
    const std::unique_ptr<SettingsDriver> settings = SettingsDriver::attach(*session.plugin, &error);
    if (settings == nullptr) {
        reporter.error(error);
        return kExitFailure;
    }
    const std::optional<std::string> formatOfFile = formatOfOutput(options, settings->formats(), reporter);
    if (const auto failure = Settings::applyChoice(*settings, choiceOf(options, formatOfFile))) {
        reporter.error(failure->message);
        return failure->status;
    }

    const bool toStandardOutput = options.output && *options.output == "-";
    const std::optional<std::string> destination = answerPrompt(plugin, options, reporter);
    if (!destination) return kExitFailure;
    const std::string shown = toStandardOutput ? std::string(kStandardOutput) : *destination;
    // Before a photo is read: a destination that cannot take the file fails the export at once.
    if (!toStandardOutput && !Foundation::DestinationFile::check(*destination, &error)) {
        reporter.error(error);
        return kExitFailure;
    }

    PhotoFolder::PhotoFolderSource::Options sourceOptions;
    sourceOptions.workers = options.jobs;
    sourceOptions.timeout = options.timeout;
    sourceOptions.warn = [&reporter](const std::string& message) { reporter.warning(message); };
    if (options.library.named()) {
        std::unique_ptr<ImageSource::HostedImageSource> library =
            openLibrarySource(options.library, sourceOptions.warn, &error);
        if (library == nullptr) {
            reporter.error(error);
            return kExitFailure;
        }
        session.photos->setPhotos(std::move(library));
    } else if (!session.readPhotos(paths, std::move(sourceOptions), &error)) {
        reporter.error(error);
        return kExitFailure;
    }
    {
        // The export dialog that holds the settings view; the progress sheet is attached to it.
        AppKit::Window dialog;
        dialog.setContentView(plugin.settingsView());
        dialog.makeKeyAndOrderFront(nullptr);
        const bool drawn = !options.quiet && ::isatty(STDERR_FILENO);
        const ScopedProgress progress(
            reporter, drawn ? TerminalProgress::attach(*session.plugin, STDERR_FILENO,
                                                       TerminalProgress::styleForTerminal(std::getenv("TERM")))
                            : nullptr);
        log.record(true);
        plugin.startExport(*destination);
        log.record(false);
    }

    const std::vector<std::string> failures = log.recorded();
    for (const std::string& failure : failures) {
        reporter.error(toStandardOutput ? replaced(failure, *destination, kStandardOutput) : failure);
    }
    if (!failures.empty()) return kExitFailure;
    std::error_code ignored;
    if (!fs::exists(*destination, ignored)) {
        reporter.error("nothing was written to " + shown);
        return kExitFailure;
    }
    if (!options.quiet) {
        (toStandardOutput ? std::cerr : std::cout) << Settings::closingLine(session.photos->imageCount(), shown) << '\n'
                                                   << std::flush;
    }
    return kExitSuccess;
}

}  // namespace

int runExport(const ExportOptions& options) {
    Reporter reporter;
    // What is logged outside the run is no failure of it: it is passed on as a warning.
    Settings::ExportLog log([&reporter](const std::string& message) { reporter.warning(message); });
    std::string error;
    const std::optional<std::vector<fs::path>> paths = photoPaths(options, &error);
    std::optional<HostSession> session = paths ? HostSession::open(&error) : std::nullopt;
    if (!session) {
        reporter.error(error);
        return kExitFailure;
    }
    // The plug-in's own checks raise; they stay on this side of main, after what it logged.
    try {
        return exportThrough(*session, options, *paths, log, reporter);
    } catch (const std::exception& raised) {
        for (const std::string& failure : log.recorded()) reporter.error(failure);
        reporter.error(std::string("the plug-in failed: ") + raised.what());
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

int listFieldNamesForCompletion() {
    return printListing([](SettingsDriver& settings) {
        Rows rows;
        for (const Field& field : settings.availableFields()) {
            rows.emplace_back(Foundation::UTF8::lowercased(Settings::keyStem(field.key)), "");
        }
        return rows;
    });
}

int listFormatNamesForCompletion() {
    return printListing([](SettingsDriver& settings) {
        Rows rows;
        for (const Format& format : settings.formats()) rows.emplace_back(format.extension, "");
        return rows;
    });
}

}  // namespace Cli
