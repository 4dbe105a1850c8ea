// gleanery: the command-line host of the Gleanery export plug-in; parses, hands over, reports.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "Completion.h"
#include "ExportCommand.h"
#include "LibraryCommands.h"
#include "ParseErrors.h"
#include "PhotoFolder/PhotoFolderSource.h"
#include "Settings/FieldNames.h"
#include "Settings/Outcome.h"
#include "Settings/StandardDescriptors.h"
#include "StandardOutput.h"

namespace {

// Declares the subcommands and binds their options to local variables, parses the command line,
// hands over to the one subcommand that was parsed and turns the outcome into the exit status. The
// order matters: the standard descriptors are held first, every subcommand is registered before
// the first word is looked up among them, and values that depend on several options are settled
// only after the parse. Subcommands leave their status in a variable instead of returning it, so
// that standard output is checked last, for help and version requests as well.
constexpr const char* kExportFooter = R"(
Without --fields the export holds path, title, created, width, height, keywords and rating, in that
order; --all-fields takes every field, in the same order in every language. Fields are named by short
names ("created"), the same in every language, keys ("CreatedDateKey"), keys without "Key" or labels
in your language, in any case; see `gleanery fields`. The header row is in your language; JSON has
none (--header is left out there, with a warning). Formats: csv, txt, html, plist, json, or their
descriptions; see `gleanery formats`. Without --format the -o file's extension chooses (.csv, .txt or
.tsv, .html, .plist, .json), else CSV. Without -o the file goes where the plug-in proposes:
Gleanery.<extension> in your home folder.

--min-rating, --since and --until choose among the photos of folders and libraries alike; the dates
are inclusive, a date alone standing for its whole day, in local time unless an offset is given.

Many photos: list them with --files-from rather than xargs, which would split them over several
exports, each writing over the file of the one before. A listed path that is missing or unreadable
is a warning, as in a folder; a typed one is an error:
  find ~/Pictures -name '*.jpg' -print0 | gleanery export -0 --files-from - -o photos.csv

Examples:
  gleanery export ~/Pictures/2024
  gleanery export --fields title,path,keywords --header -o photos.csv ~/Pictures
  gleanery export --fields path,keywords --format txt -o - ~/Pictures | cut -f 2
  gleanery export --fields path,keywords --keyword-separator '; ' -o tags.csv ~/Pictures
  gleanery export --since 2024-05-01 --until 2024-05-31 --min-rating 3 -o may.json ~/Pictures
  gleanery export -j 4 -o album/photos.html a.jpg b.jpg

Exit status: 0 when the file was written, 1 when nothing was written, 2 for a usage error.)";

}  // namespace

int main(int argc, char** argv) {
    // Comes before any file is opened: the system gives a new file the lowest free descriptor,
    // which could be that of a closed standard stream. The answer is kept for the check of -o -
    // below.
    const Settings::ClosedStandardDescriptors closed = Settings::holdStandardDescriptors();
    CLI::App app{
        "Exports the metadata of photos as CSV, tab-separated text, an XHTML table, an XML property list "
        "or JSON, through the Gleanery plug-in.",
        "gleanery"};
    // GLEANERY_VERSION must be a string literal, since it is joined to the text before it at
    // compile time.
    app.set_version_flag("--version", "gleanery " GLEANERY_VERSION);
    // Exactly one subcommand: the choice among them below and the variable that albums and tags
    // share rely on it.
    app.require_subcommand(1);

    // CLI11 keeps references to the bound variables and writes to them during the parse, so they
    // must live until it ends.
    Cli::ExportOptions options;
    // Set before the parse, so it stands when -j is not given.
    options.jobs = PhotoFolder::PhotoFolderSource::Options::defaultWorkers();
    // Held in seconds as a fraction while parsing, then turned back into options.timeout; without
    // --timeout the default makes the same round trip.
    double timeoutSeconds = std::chrono::duration<double>(options.timeout).count();
    CLI::App* exportCommand = app.add_subcommand("export", "Export the metadata of the photos in PATH…");
    // Not marked as required, because --files-from or a library can take its place; the check
    // after the parse asks for one of them.
    exportCommand->add_option("PATH", options.paths, "Photo files and folders (folders are read with their subfolders)");
    CLI::Option* filesFrom =
        exportCommand
            ->add_option("--files-from", options.filesFrom, "Read more paths from FILE, one a line (- for standard input)")
            ->type_name("FILE");
    // Given without --files-from, -0 is a usage error, since typed paths have no separator to
    // choose.
    exportCommand->add_flag("-0,--null", options.nulSeparated, "The --files-from paths end in NUL (find -print0)")
        ->needs(filesFrom);
    CLI::Option* fields =
        exportCommand->add_option("--fields", options.fields, "Comma-separated fields, in the order of the columns")
            ->type_name("LIST");
    exportCommand->add_flag("--all-fields", options.allFields, "Every field")->excludes(fields);
    exportCommand->add_flag("--header", options.header, "Write the field labels as the first row");
    exportCommand
        ->add_option("--format", options.format,
                     std::string(Settings::kFormatNames) + " (default: from -o's extension, else csv)")
        ->type_name("FORMAT");
    exportCommand->add_option("-o,--output", options.output, "The file or folder to write, or - for standard output")
        ->type_name("PATH")
        ->check([](const std::string& value) { return value.empty() ? std::string("an empty path names no file") : ""; });
    exportCommand->add_option("-j,--jobs", options.jobs, "Workers reading metadata (default and most: all cores)")
        ->check(CLI::Range(1u, 1024u))
        ->type_name("N");
    exportCommand
        ->add_option("--timeout", timeoutSeconds,
                     "Seconds one photo may take to read, from 0.001 to a year, or 0 for no limit (default: 10)")
        ->check([](const std::string& value) {
            // A year at most: longer is no limit anyone means, and the milliseconds must not overflow.
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            // No digits read leaves end at the start, and trailing text such as the s of "10s"
            // leaves it before the NUL; both are refused. The range is tested by negation because
            // comparisons with NaN are false, so "nan" fails here too. The longest value,
            // 31,536,000 seconds, makes 31,536,000,000 milliseconds, which needs more than 32
            // bits.
            if (end == value.c_str() || *end != '\0' || !(seconds >= 0 && seconds <= 365.0 * 24 * 3600))
                return "\"" + value + "\" is no number of seconds from 0 to a year";
            // Counted in milliseconds, less than one would round to 0, which is no limit at all.
            if (seconds > 0 && seconds < 0.001)
                return "\"" + value + "\" is shorter than a millisecond, the shortest timeout (0 means no limit)";
            return std::string();
        })
        ->type_name("SECONDS");
    exportCommand->add_flag("-q,--quiet", options.quiet, "No progress bar and no closing line");
    exportCommand->add_flag("--recorded-only", options.recordedOnly,
                            "Only what the photos or library record: no file name as title, no file time as date");
    Cli::addKeywordSeparatorOption(*exportCommand, options);
    exportCommand->footer(kExportFooter);
    Cli::addLibraryExportOptions(*exportCommand, options.library);
    Cli::addPhotoFilterOptions(*exportCommand, options.filter);

    CLI::App* fieldsCommand = app.add_subcommand("fields", "List the fields: short name, label and key");
    bool fieldSources = false;
    fieldsCommand->add_flag("-l,--long", fieldSources, "Tell where each field's value comes from");
    CLI::App* formatsCommand = app.add_subcommand("formats", "List the formats: description and extension");
    // Shared by albums and tags: only one of them can be parsed in a run, so their options never
    // mix.
    Cli::LibraryChoice listed;
    CLI::App* albumsCommand = app.add_subcommand("albums", "List a library's albums with their photo counts");
    Cli::addLibraryOptions(*albumsCommand, listed);
    CLI::App* tagsCommand = app.add_subcommand("tags", "List a library's tags with their photo counts");
    Cli::addLibraryOptions(*tagsCommand, listed);
    std::string helpTopic;
    CLI::App* helpCommand = app.add_subcommand("help", "Show the help of gleanery or of COMMAND");
    helpCommand->add_option("COMMAND", helpTopic, "A subcommand");
    // The shell completion scripts ask here for what to offer; no user needs to see it.
    std::string completionWhat, completionCommand;
    // The empty group keeps it out of the help and of subcommandNames, and so out of the
    // suggestions, while unknownSubcommand still finds it by name.
    CLI::App* completeCommand = app.add_subcommand("__complete", "")->group("");
    completeCommand->add_option("WHAT", completionWhat)->required();
    completeCommand->add_option("COMMAND", completionCommand);

    // Must follow the registrations above, which it searches, and precede the parse, whose own
    // error would not name the mistyped word.
    if (const auto unknown = Cli::unknownSubcommand(app, argc, argv)) return Cli::reportUsageError(*unknown);
    int status = Settings::kExitSuccess;
    try {
        app.parse(argc, argv);
        // Looks only at whether a source was named, not at what it holds.
        if (exportCommand->parsed() && options.paths.empty() && !options.filesFrom && !options.library.named())
            return Cli::reportUsageError(
                "export needs a PATH, --files-from or a library (--digikam, --shotwell, --darktable)", "export");
        // Rounded to the nearest millisecond, so 2.5 gives 2500, and a decimal that binary cannot
        // hold exactly does not lose one by truncation.
        options.timeout = std::chrono::milliseconds(std::llround(timeoutSeconds * 1000));
        // Checked before the export starts, so no photos are read for nothing. The command line
        // itself is valid, hence the failure status and not the usage one.
        if (exportCommand->parsed() && options.output == "-" && closed.output) {
            std::cerr << "gleanery: error: standard output is closed; -o - has nowhere to write the export\n";
            return Settings::kExitFailure;
        }
        if (exportCommand->parsed()) {
            status = Cli::runExport(options);
        } else if (fieldsCommand->parsed()) {
            status = Cli::listFields(fieldSources);
        } else if (formatsCommand->parsed()) {
            status = Cli::listFormats();
        } else if (albumsCommand->parsed()) {
            status = Cli::listAlbums(listed);
        } else if (tagsCommand->parsed()) {
            status = Cli::listTags(listed);
        } else if (helpCommand->parsed()) {
            // Without COMMAND the topic is empty and the program's own help is printed; an unknown
            // topic answers the usage status.
            status = Cli::printHelp(app, helpTopic);
        } else if (completeCommand->parsed()) {
            status = Cli::printCompletions(app, completionWhat, completionCommand);
        }
    } catch (const CLI::ParseError& error) {
        // --help and --version end parsing too, printed and with success.
        status = Cli::reportParseError(app, error);
        // A real error has already been told on standard error. Help and version requests go on to
        // the output check.
        if (status != Settings::kExitSuccess) return status;
    }
    // Help and version too: what reaches standard output must all have been written.
    if (const auto written = Cli::standardOutputWritten(); !written) {
        std::cerr << "gleanery: error: " << written.error().message << '\n';
        // Only a success is turned into a failure: a usage error from help, for one, keeps its
        // status of 2.
        if (status == Settings::kExitSuccess) status = Settings::kExitFailure;
    }
    return status;
}
