// Key events, as the settings view receives them.
#pragma once

#include <cstdint>
#include <string>

namespace AppKit {

enum ModifierFlags : std::uint32_t {
    kNoModifiers = 0,
    kShiftKeyMask = 1u << 17,
    kControlKeyMask = 1u << 18,
    kAlternateKeyMask = 1u << 19,
    kCommandKeyMask = 1u << 20,
};

/// A key press: the characters it types, with and without its modifiers, in UTF-16 code units.
class Event {
public:
    static Event keyDown(std::u16string characters, std::u16string charactersIgnoringModifiers,
                         std::uint32_t modifierFlags = kNoModifiers);

    const std::u16string& characters() const { return mCharacters; }
    const std::u16string& charactersIgnoringModifiers() const { return mCharactersIgnoringModifiers; }
    std::uint32_t modifierFlags() const { return mModifierFlags; }

private:
    std::u16string mCharacters;
    std::u16string mCharactersIgnoringModifiers;
    std::uint32_t mModifierFlags = kNoModifiers;
};

}  // namespace AppKit
