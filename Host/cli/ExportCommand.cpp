// The export command: photos and plug-in opened, settings worked as a user would, the run watched
// and its outcome told; and the two listings.
#include "ExportCommand.h"

#include <CLI/CLI.hpp>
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
#include "FieldSources.h"
#include "HostSession.h"
#include "ImageSource/PhotoFilter.h"
#include "LibraryCommands.h"
#include "ParseErrors.h"
#include "PathList.h"
#include "PhotoFolder/PhotoFolderSource.h"
#include "Settings/ExportLog.h"
#include "Settings/FieldNames.h"
#include "Settings/FormatOfPath.h"
#include "Settings/KeywordSeparator.h"
#include "Settings/Outcome.h"
#include "Settings/PathBytes.h"
#include "Settings/RunReport.h"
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

using Rows = std::vector<std::vector<std::string>>;

// Prints rows of columns, each but the last padded to its widest entry among the rows of more than
// one column (a row of one, a note below the row before, alone).
void printColumns(const Rows& rows) {
    const auto points = [](const std::string& text) { return Foundation::UTF8::codePointCount(text); };
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        if (row.size() < 2) continue;
        if (widths.size() < row.size()) widths.resize(row.size());
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], points(row[column]));
    }
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column) {
            std::cout << row[column];
            if (column + 1 < row.size()) std::cout << std::string(widths[column] - points(row[column]) + 2, ' ');
        }
        std::cout << '\n';
    }
}

// Opens the plug-in over no photos and prints what rowsOf reads from its settings view.
int printListing(const std::function<Rows(SettingsDriver&)>& rowsOf) {
    Reporter reporter;
    try {
        auto session = HostSession::open();
        if (!session) {
            reporter.error(session.error().message);
            return kExitFailure;
        }
        const auto settings = SettingsDriver::attach(*session->plugin);
        if (!settings) {
            reporter.error(settings.error().message);
            return kExitFailure;
        }
        printColumns(rowsOf(**settings));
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

    /// The bar, when one is drawn.
    TerminalProgress* bar() const { return mProgress.get(); }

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
    const auto byExtension = Settings::formatNamed(formats, *named);
    if (options.format) {
        const auto chosen = Settings::formatNamed(formats, *options.format);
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
// (written where it leads, a shell's redirection included), or the plug-in's own proposal. An error
// when it cannot be given.
Foundation::Result<std::string> answerPrompt(ExportHost::ExportPluginProtocol& plugin, const ExportOptions& options) {
    if (!options.output) return plugin.getDestinationPath();
    if (*options.output == "-") return std::string(kStandardOutputPath);
    std::error_code ignored;
    const std::string chosen = fs::is_directory(*options.output, ignored)
                                   ? (fs::path(*options.output) / plugin.defaultFileName()).string()
                                   : *options.output;
    if (!plugin.validateUserCreatedPath(chosen)) {
        return Foundation::failure("the plug-in does not accept the destination " + chosen);
    }
    return chosen;
}

// The photos' paths: those named on the command line, and those --files-from lists.
struct PhotoPaths {
    std::vector<fs::path> named;
    std::vector<fs::path> listed;
};

// The paths of the photos; an error when the list cannot be read.
Foundation::Result<PhotoPaths> photoPaths(const ExportOptions& options) {
    PhotoPaths paths;
    paths.named.assign(options.paths.begin(), options.paths.end());
    if (options.filesFrom) {
        const auto listed = readPathList(*options.filesFrom, options.nulSeparated);
        if (!listed) return listed.error();
        paths.listed.assign(listed->begin(), listed->end());
    }
    return paths;
}

using OpenedPhotos = Foundation::Result<std::unique_ptr<ImageSource::RecordImageSource>>;
using Warn = std::function<void(const std::string&)>;

// The photos of the library, else of the paths, their warnings told through warn; a wait for the
// library's application is shown on bar.
OpenedPhotos openPhotos(const ExportOptions& options, PhotoPaths paths, Warn warn, TerminalProgress* bar = nullptr) {
    PhotoFolder::PhotoFolderSource::Options sourceOptions;
    sourceOptions.workers = options.jobs;
    sourceOptions.timeout = options.timeout;
    sourceOptions.warn = std::move(warn);
    if (options.library.named())
        return openLibrarySource(options.library, sourceOptions.warn, [bar, &options](const std::string& notice) {
            // Without a progress line the wait is told once, as the listings tell it.
            if (bar != nullptr)
                bar->showStage(notice, 0, 0);
            else if (!options.quiet)
                std::cerr << "gleanery: " << notice << '\n' << std::flush;
        });
    auto folders =
        PhotoFolder::PhotoFolderSource::open(std::move(paths.named), std::move(sourceOptions), std::move(paths.listed));
    if (!folders) return folders.error();
    return std::unique_ptr<ImageSource::RecordImageSource>(std::move(*folders));
}

// Whether the photos can be opened before the plug-in: the folders' workers then read while its code
// is loaded and its settings worked. Only when -o names a file that can take the export, so that
// one that cannot still fails before a photo is read; else the plug-in's checks come first.
bool opensPhotosFirst(const ExportOptions& options) {
    if (options.library.named()) return false;
    const std::optional<std::string> file = outputFile(options);
    return file && Foundation::DestinationFile::check(*file, nullptr);
}

// The warnings of photos opened before the plug-in, held until they are handed over, where they
// would have been opened otherwise: what the user reads keeps its order.
class HeldWarnings {
public:
    explicit HeldWarnings(Reporter& reporter) : mReporter(reporter) {}
    HeldWarnings(const HeldWarnings&) = delete;
    HeldWarnings& operator=(const HeldWarnings&) = delete;

    void warn(const std::string& message) {
        if (mHolding)
            mHeld.push_back(message);
        else
            mReporter.warning(message);
    }
    void release() {
        mHolding = false;
        for (const std::string& message : mHeld) mReporter.warning(message);
        mHeld.clear();
    }

private:
    Reporter& mReporter;
    bool mHolding = true;
    std::vector<std::string> mHeld;
};

// "--min-rating, --since and --until", as far as they are given.
std::string filterOptionNames(const PhotoFilterChoice& choice) {
    std::vector<std::string> names;
    if (choice.minimumRating) names.emplace_back("--min-rating");
    if (choice.since) names.emplace_back("--since");
    if (choice.until) names.emplace_back("--until");
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// Hands photos to the plug-in, only those filter keeps when it narrows; says so when there are none.
void handOver(HostSession& session, std::unique_ptr<ImageSource::RecordImageSource> photos,
              const ImageSource::PhotoFilter& filter, const PhotoFilterChoice& choice, TerminalProgress* bar,
              Reporter& reporter) {
    std::size_t read = 0;
    if (filter.narrows()) {
        // Which photos pass is known only once all are read: that reading is a stage of its own.
        auto filtered = std::make_unique<ImageSource::FilteredImageSource>(std::move(photos), filter);
        filtered->choose([bar](std::size_t done, std::size_t total) {
            if (bar != nullptr) bar->showStage("Reading photos to choose from\u2026", done, total);
        });
        read = filtered->sourceCount();
        session.photos->setPhotos(std::move(filtered));
    } else {
        session.photos->setPhotos(std::move(photos));
    }
    if (session.photos->imageCount() > 0) return;
    const std::string bounds = filterOptionNames(choice);
    reporter.warning(read == 0   ? std::string("no photos to export")
                     : read == 1 ? "no photos to export: the one photo read does not pass " + bounds
                                 : "no photos to export: none of the " + std::to_string(read) + " photos read passes " +
                                       bounds);
}

// Works the settings, answers the prompt, checks the destination, opens the photos (photosNow), runs
// the export and tells how it went.
int exportThrough(HostSession& session, const ExportOptions& options,
                  const std::function<OpenedPhotos(TerminalProgress*)>& photosNow,
                  const ImageSource::PhotoFilter& filter, Settings::ExportLog& log, const Settings::RunReport& report,
                  Reporter& reporter) {
    ExportHost::ExportPluginProtocol& plugin = session.plugin->plugin();
    const auto attached = SettingsDriver::attach(*session.plugin);
    if (!attached) {
        reporter.error(attached.error().message);
        return kExitFailure;
    }
    SettingsDriver& settings = **attached;
    const std::optional<std::string> formatOfFile = formatOfOutput(options, settings.formats(), reporter);
    if (const auto chosen = Settings::applyChoice(settings, choiceOf(options, formatOfFile)); !chosen) {
        reporter.error(chosen.error().message);
        return chosen.error().status;
    }
    if (options.keywordSeparator) plugin.setKeywordSeparator(*options.keywordSeparator);
    // JSON readers take an array of like records: a first one of labels would pass for a photo.
    if (options.header && plugin.requiredFileType() == "json") {
        reporter.warning("--header: JSON has no row of labels; the export holds the photos only");
        settings.setHeader(false);
    }

    const bool toStandardOutput = options.output && *options.output == "-";
    const auto answered = answerPrompt(plugin, options);
    if (!answered) {
        reporter.error(answered.error().message);
        return kExitFailure;
    }
    const std::string& destination = *answered;
    const std::string shown = toStandardOutput ? std::string(kStandardOutput) : destination;
    // Before a photo is read: a destination that cannot take the file fails the export at once.
    std::string error;
    if (!toStandardOutput && !Foundation::DestinationFile::check(destination, &error)) {
        reporter.error(error);
        return kExitFailure;
    }

    // The format is chosen by now: a path that is not UTF-8 reaches one that holds only text as text.
    session.photos->setAnswers({.recordedOnly = options.recordedOnly,
                                .pathsAsText = !Settings::keepsPathBytes(plugin.requiredFileType()),
                                .warn = [&reporter](const std::string& message) { reporter.warning(message); }});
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
        auto photos = photosNow(progress.bar());
        if (!photos) {
            reporter.error(photos.error().message);
            return kExitFailure;
        }
        handOver(session, std::move(photos).value(), filter, options.filter, progress.bar(), reporter);
        log.record(true);
        plugin.startExport(destination);
        log.record(false);
    }

    const std::vector<std::string> failures = report.failures(log.recorded(), shown);
    for (const std::string& failure : failures) {
        reporter.error(toStandardOutput ? replaced(failure, destination, kStandardOutput) : failure);
    }
    if (!failures.empty()) return kExitFailure;
    if (!options.quiet) {
        (toStandardOutput ? std::cerr : std::cout) << Settings::closingLine(session.photos->imageCount(), shown) << '\n'
                                                   << std::flush;
    }
    return kExitSuccess;
}

}  // namespace

void addKeywordSeparatorOption(CLI::App& exportCommand, ExportOptions& options) {
    exportCommand
        .add_option("--keyword-separator", options.keywordSeparator,
                    "Text between a photo's keywords, such as '; ' (default: one space; \\t: a tab)")
        ->transform(CLI::Validator(
            [](std::string& typed) {
                typed = Settings::keywordSeparatorFromTyped(typed);
                return Settings::keywordSeparatorProblem(typed).value_or("");
            },
            ""))
        ->type_name("SEP");
}

int runExport(const ExportOptions& options) {
    Reporter reporter;
    // What is logged outside the run is no failure of it: it is passed on as a warning.
    Settings::ExportLog log([&reporter](const std::string& message) { reporter.warning(message); });
    auto filter = photoFilterOf(options.filter);
    if (!filter) return reportUsageError(filter.error().message, "export");
    filter->recordedOnly = options.recordedOnly;
    auto paths = photoPaths(options);
    if (!paths) {
        reporter.error(paths.error().message);
        return kExitFailure;
    }
    HeldWarnings held(reporter);
    std::optional<OpenedPhotos> early;
    if (opensPhotosFirst(options))
        early = openPhotos(options, std::move(*paths), [&held](const std::string& message) { held.warn(message); });
    const auto photosNow = [&](TerminalProgress* bar) -> OpenedPhotos {
        if (!early)
            return openPhotos(
                options, std::move(*paths), [&reporter](const std::string& m) { reporter.warning(m); }, bar);
        held.release();
        return std::move(*early);
    };
    // The export controller the plug-in hands the run's outcome to; it outlives the session.
    Settings::RunReport report;
    auto session = [&early] {
        // With workers reading already, none is forked afresh in the middle of the plug-in's dlopen.
        std::optional<PhotoFolder::ForkPause> pause;
        if (early) pause.emplace();
        return HostSession::open();
    }();
    if (!session) {
        reporter.error(session.error().message);
        return kExitFailure;
    }
    session->photos->setExportController(&report);
    // The plug-in's own checks raise; they stay on this side of main, after what it logged.
    try {
        return exportThrough(*session, options, photosNow, filter.value(), log, report, reporter);
    } catch (const std::exception& raised) {
        for (const std::string& failure : log.recorded()) reporter.error(failure);
        reporter.error(std::string("the plug-in failed: ") + raised.what());
    }
    return kExitFailure;
}

int listFields(bool withSources) {
    return printListing([withSources](SettingsDriver& settings) {
        Rows rows;
        for (const Field& field : Settings::inCatalogueOrder(settings.availableFields())) {
            rows.push_back({field.name, field.label, field.key});
            if (withSources)
                for (const std::string& note : fieldSources(field.key)) rows.push_back({"    " + note});
        }
        return rows;
    });
}

int listFormats() {
    return printListing([](SettingsDriver& settings) {
        Rows rows;
        for (const Format& format : settings.formats()) rows.push_back({format.description, format.extension});
        return rows;
    });
}

int listFieldNamesForCompletion() {
    return printListing([](SettingsDriver& settings) {
        Rows rows;
        for (const Field& field : Settings::inCatalogueOrder(settings.availableFields())) rows.push_back({field.name});
        return rows;
    });
}

int listFormatNamesForCompletion() {
    return printListing([](SettingsDriver& settings) {
        Rows rows;
        for (const Format& format : settings.formats()) rows.push_back({format.extension});
        return rows;
    });
}

}  // namespace Cli
