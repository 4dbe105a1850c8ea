// Completion candidates: subcommands and options from the parser itself, fields and formats from the plug-in.
#include "Completion.h"

#include <iostream>

#include "ExportCommand.h"
#include "ParseErrors.h"
#include "Settings/KeywordSeparator.h"
#include "Settings/Outcome.h"
#include "Settings/UsageMessages.h"

namespace Cli {

int printCompletions(const CLI::App& app, const std::string& what, const std::string& command) {
    if (what == "fields") return listFieldNamesForCompletion();
    if (what == "formats") return listFormatNamesForCompletion();
    if (what == "separators") {
        // As typed: a tab on a line of its own would read as a blank to a shell.
        for (const std::string_view separator : Settings::kOfferedKeywordSeparators)
            std::cout << Settings::typedKeywordSeparator(separator) << '\n';
        return Settings::kExitSuccess;
    }
    if (what == "commands") {
        for (const std::string& name : subcommandNames(app)) std::cout << name << '\n';
        return Settings::kExitSuccess;
    }
    if (what == "options") {
        const CLI::App* of = &app;
        if (!command.empty()) {
            const auto named = app.get_subcommands([&](const CLI::App* sub) { return sub->check_name(command); });
            if (named.empty()) return reportUsageError("unknown subcommand \"" + command + "\"");
            of = named.front();
        }
        for (const std::string& name : Settings::optionNames(*of)) std::cout << name << '\n';
        return Settings::kExitSuccess;
    }
    return reportUsageError("__complete: nothing to complete called \"" + what + "\"");
}

}  // namespace Cli
