// The commands of gleanery: export photos through the plug-in, and list what its settings offer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "LibraryCommands.h"

namespace Cli {

struct ExportOptions {
    std::vector<std::string> paths;
    /// --fields as given; none: the default fields (or all of them with allFields).
    std::optional<std::string> fields;
    bool allFields = false;
    bool header = false;
    /// An extension or a pop-up description; none: csv.
    std::optional<std::string> format;
    /// A file, a folder to put the plug-in's file name in, or "-" for standard output; none: the
    /// plug-in's own destination.
    std::optional<std::string> output;
    unsigned jobs = 1;
    bool quiet = false;
    /// When it names a library, its selection is exported instead of paths.
    LibraryChoice library;
};

/// Exports the photos at options.paths; reports on standard error (and the closing line on standard
/// output unless the export goes there) and answers the exit status (Settings::ExitStatus).
int runExport(const ExportOptions& options);
/// Prints the available fields, label and key, in the table's order.
int listFields();
/// Prints the formats, description and extension, in the pop-up's order.
int listFormats();

}  // namespace Cli
