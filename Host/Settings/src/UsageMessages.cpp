// Usage messages: CLI11's words in the front ends' style, with the option a slip could have meant.
#include "Settings/UsageMessages.h"

#include <CLI/CLI.hpp>

#include "Settings/NearestName.h"

namespace Settings {

std::string usageMessage(std::string message) {
    // CLI11 starts its messages, and what follows an option's name, with a capital.
    const auto lowerAt = [&message](std::size_t at) {
        if (at + 1 < message.size() && message[at] >= 'A' && message[at] <= 'Z' &&
            !(message[at + 1] >= 'A' && message[at + 1] <= 'Z'))
            message[at] = static_cast<char>(message[at] - 'A' + 'a');
    };
    lowerAt(0);
    if (const std::size_t colon = message.find(": "); colon != std::string::npos) lowerAt(colon + 2);
    return message;
}

std::vector<std::string> optionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options([](const CLI::Option* o) { return o->nonpositional(); })) {
        for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string& name : option->get_snames()) names.push_back("-" + name);
    }
    return names;
}

std::string unknownOptionMessage(const CLI::App& command, const std::string& typed) {
    const std::string name = typed.substr(0, typed.find('='));
    const std::optional<std::string> nearest = nearestName(name, optionNames(command));
    return "unknown option " + name + (nearest ? " (did you mean " + *nearest + "?)" : std::string());
}

}  // namespace Settings
