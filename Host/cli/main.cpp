// gleanery: the command-line host of the Gleanery export plug-in; parses, hands over, reports.
#include <CLI/CLI.hpp>

#include "ExportCommand.h"
#include "LibraryCommands.h"
#include "PhotoFolder/PhotoFolderSource.h"
#include "Settings/Outcome.h"

namespace {

constexpr const char* kExportFooter = R"(
Without --fields the export holds path, title, created date, width, height, keywords and rating,
in that order; --all-fields takes every field in the order the plug-in lists them. Field names are
labels in your language ("Title"), keys ("TitleKey") or keys without "Key" ("title"), in any case;
see `gleanery fields`. Formats: csv, txt, html, plist, or their descriptions; see `gleanery formats`.
Without -o the file goes where the plug-in proposes: Gleanery.<extension> in your home folder.

Examples:
  gleanery export ~/Pictures/2024
  gleanery export --fields title,path,keywords --header -o photos.csv ~/Pictures
  gleanery export --fields path,keywords --format txt -o - ~/Pictures | cut -f 2
  gleanery export --format html --jobs 4 -o album/ a.jpg b.jpg

Exit status: 0 when the file was written, 1 when nothing was written, 2 for a usage error.)";

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Exports the metadata of photos as CSV, tab-separated text, an XHTML table or an XML "
        "property list, through the Gleanery plug-in.",
        "gleanery"};
    app.set_version_flag("--version", "gleanery " GLEANERY_VERSION);
    app.require_subcommand(1);

    Cli::ExportOptions options;
    options.jobs = PhotoFolder::PhotoFolderSource::Options::defaultWorkers();
    CLI::App* exportCommand = app.add_subcommand("export", "Export the metadata of the photos in PATH…");
    exportCommand->add_option("PATH", options.paths, "Photo files and folders (folders are read with their subfolders)")
        ->required();
    CLI::Option* fields =
        exportCommand->add_option("--fields", options.fields, "Comma-separated fields, in the order of the columns")
            ->type_name("LIST");
    exportCommand->add_flag("--all-fields", options.allFields, "Every field")->excludes(fields);
    exportCommand->add_flag("--header", options.header, "Write the field labels as the first row");
    exportCommand->add_option("--format", options.format, "csv (default), txt, html or plist")->type_name("FORMAT");
    exportCommand->add_option("-o,--output", options.output, "The file or folder to write, or - for standard output")
        ->type_name("PATH");
    exportCommand->add_option("--jobs", options.jobs, "Workers reading metadata (default: all cores)")
        ->check(CLI::Range(1u, 1024u))
        ->type_name("N");
    exportCommand->add_flag("-q,--quiet", options.quiet, "No progress bar and no closing line");
    exportCommand->footer(kExportFooter);
    Cli::addLibraryExportOptions(*exportCommand, options.library);

    CLI::App* fieldsCommand = app.add_subcommand("fields", "List the fields: label and key");
    CLI::App* formatsCommand = app.add_subcommand("formats", "List the formats: description and extension");
    Cli::LibraryChoice listed;
    CLI::App* albumsCommand = app.add_subcommand("albums", "List a digiKam library's albums with their photo counts");
    Cli::addLibraryOptions(*albumsCommand, listed);
    CLI::App* tagsCommand = app.add_subcommand("tags", "List a digiKam library's tags with their photo counts");
    Cli::addLibraryOptions(*tagsCommand, listed);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end parsing too, with success.
        return app.exit(error) == 0 ? Settings::kExitSuccess : Settings::kExitUsage;
    }
    if (fieldsCommand->parsed()) return Cli::listFields();
    if (formatsCommand->parsed()) return Cli::listFormats();
    if (albumsCommand->parsed()) return Cli::listAlbums(listed);
    if (tagsCommand->parsed()) return Cli::listTags(listed);
    return Cli::runExport(options);
}
