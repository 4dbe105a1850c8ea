// The commands of gleanery: export photos through the plug-in, and list what its settings offer.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "LibraryCommands.h"
#include "PhotoFilterOptions.h"

namespace CLI {
class App;
}

namespace Cli {

struct ExportOptions {
    std::vector<std::string> paths;
    /// A file listing more paths, or "-" for standard input; nulSeparated: NUL-terminated entries.
    std::optional<std::string> filesFrom;
    bool nulSeparated = false;
    /// --fields as given; none: the default fields (or all of them with allFields).
    std::optional<std::string> fields;
    bool allFields = false;
    bool header = false;
    /// An extension or a pop-up description; none: the format the -o file's extension names, else csv.
    std::optional<std::string> format;
    /// A file, a folder to put the plug-in's file name in, or "-" for standard output; none: the
    /// plug-in's own destination.
    std::optional<std::string> output;
    /// Workers asked for; fewer are started where the cores or the descriptor limit allow fewer.
    unsigned jobs = 1;
    /// How long one photo may take to read; zero: no limit.
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
    bool quiet = false;
    /// Only what the photos or the library record: no file name as a title, no file time as a date.
    bool recordedOnly = false;
    /// What goes between a photo's keywords; none: the plug-in's own one space.
    std::optional<std::string> keywordSeparator;
    /// When it names a library, its selection is exported instead of paths.
    LibraryChoice library;
    /// Which of the photos, whatever holds them.
    PhotoFilterChoice filter;
};

/// Adds --keyword-separator, which fills options.keywordSeparator with the separator it stands for.
void addKeywordSeparatorOption(CLI::App& exportCommand, ExportOptions& options);

/// Exports the photos at options.paths; reports on standard error (and the closing line on standard
/// output unless the export goes there) and answers the exit status (Settings::ExitStatus). The
/// destination is checked before a photo is read.
int runExport(const ExportOptions& options);
/// Prints the available fields, short name, label and key, in the catalogue's order; withSources, each
/// followed by where its value comes from.
int listFields(bool withSources);
/// Prints the formats, description and extension, in the pop-up's order.
int listFormats();

/// What the shell completions offer: the fields' short names ("title", "created").
int listFieldNamesForCompletion();
/// What the shell completions offer: the formats' extensions.
int listFormatNamesForCompletion();

}  // namespace Cli
