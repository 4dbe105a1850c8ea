// Qt's key presses and modifier keys in the view model's terms.
#pragma once

#include <Qt>
#include <cstdint>

#include "AppKit/Event.h"

class QKeyEvent;

namespace QtMirror {

/// The model's modifier flags: Shift, Control, Alt (the model's Alternate) and Meta (its Command).
std::uint32_t modifierFlagsFor(Qt::KeyboardModifiers modifiers);

/// The model's key-down event for a Qt key press. Keys that type no text get the characters the
/// model knows them by: Return U+000D, keypad Enter U+0003, Tab, Escape, Backspace U+007F, and
/// the function-key code points for Delete, the arrows, Home, End and the page keys. Without
/// modifiers a letter typed with Control, Alt or Meta is the plain letter (Shift kept).
AppKit::Event keyEventFor(const QKeyEvent& event);

}  // namespace QtMirror
