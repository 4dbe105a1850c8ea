// Key events.
#include "AppKit/Event.h"

#include <utility>

namespace AppKit {

// Both strings are moved in and the flags stored as given, with no check that the three agree with
// one another.
Event Event::keyDown(std::u16string characters, std::u16string charactersIgnoringModifiers,
                     std::uint32_t modifierFlags) {
    Event event;
    event.mCharacters = std::move(characters);
    event.mCharactersIgnoringModifiers = std::move(charactersIgnoringModifiers);
    event.mModifierFlags = modifierFlags;
    return event;
}

}  // namespace AppKit
