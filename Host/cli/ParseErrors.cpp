// Parse errors: CLI11's messages in the house style, with the nearest names a slip could have meant.
#include "ParseErrors.h"

#include <iostream>

#include "Settings/NearestName.h"
#include "Settings/Outcome.h"
#include "Settings/UsageMessages.h"

namespace Cli {

namespace {

// The subcommand the error arose in: the one that was parsed, if any.
const CLI::App* parsedCommand(const CLI::App& app) {
    const std::vector<const CLI::App*> parsed = app.get_subcommands([](const CLI::App* sub) { return sub->parsed(); });
    return parsed.empty() ? nullptr : parsed.front();
}

// What an ExtrasError was about: the first argument command did not expect, as the user should hear it.
std::string unexpected(const CLI::App& command, bool isSubcommand, const std::string& fallback) {
    const std::vector<std::string> extras = command.remaining();
    if (extras.empty()) return Settings::usageMessage(fallback);
    const std::string& first = extras.front();
    if (first.size() > 1 && first[0] == '-') return Settings::unknownOptionMessage(command, first);
    if (!isSubcommand) return "unknown subcommand \"" + first + "\"" + subcommandSuggestion(command, first);
    return "unexpected argument \"" + first + "\"";
}

}  // namespace

std::vector<std::string> subcommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); }))
        names.push_back(sub->get_name());
    return names;
}

std::string subcommandSuggestion(const CLI::App& app, const std::string& name) {
    const std::optional<std::string> nearest = Settings::nearestName(name, subcommandNames(app));
    return nearest ? " (did you mean \"" + *nearest + "\"?)" : std::string();
}

int reportUsageError(const std::string& message, const std::string& command) {
    std::cerr << "gleanery: error: " << message << '\n'
              << "Try 'gleanery " << (command.empty() ? std::string("--help") : "help " + command)
              << "' for more information.\n";
    return Settings::kExitUsage;
}

int reportParseError(CLI::App& app, const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
        app.exit(error);
        return Settings::kExitSuccess;
    }
    const CLI::App* command = parsedCommand(app);
    std::string message = Settings::usageMessage(error.what());
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr)
        message = unexpected(command != nullptr ? *command : app, command != nullptr, error.what());
    return reportUsageError(message, command != nullptr ? command->get_name() : "");
}

int printHelp(const CLI::App& app, const std::string& topic) {
    if (topic.empty()) {
        // app.help() would show the help of the subcommand parsed, which is help itself.
        std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
        return Settings::kExitSuccess;
    }
    const auto named = app.get_subcommands(
        [&](const CLI::App* sub) { return !sub->get_group().empty() && sub->check_name(topic); });
    if (named.empty())
        return reportUsageError("help: unknown subcommand \"" + topic + "\"" + subcommandSuggestion(app, topic));
    std::cout << named.front()->help(app.get_name());
    return Settings::kExitSuccess;
}

std::optional<std::string> unknownSubcommand(const CLI::App& app, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // The program's own options come first; after --help or --version no subcommand matters.
        if (word == "-h" || word == "--help" || word == "--version") return std::nullopt;
        if (word.starts_with('-')) continue;
        if (!app.get_subcommands([&](const CLI::App* sub) { return sub->check_name(word); }).empty())
            return std::nullopt;
        return "unknown subcommand \"" + word + "\"" + subcommandSuggestion(app, word);
    }
    return std::nullopt;
}

}  // namespace Cli
