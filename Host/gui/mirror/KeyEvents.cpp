// Key translation: which characters the model sees for a Qt key press.
#include "mirror/KeyEvents.h"

#include <QKeyEvent>
#include <array>
#include <utility>

namespace QtMirror {

namespace {

/// Keys whose characters the model knows by fixed code points, whatever Qt types for them.
constexpr std::array<std::pair<int, char16_t>, 15> kKeyCharacters{{
    {Qt::Key_Return, u'\r'},
    {Qt::Key_Enter, u'\u0003'},
    {Qt::Key_Tab, u'\t'},
    {Qt::Key_Backtab, u'\u0019'},
    {Qt::Key_Escape, u'\u001b'},
    {Qt::Key_Backspace, u'\u007f'},
    {Qt::Key_Up, u'\uf700'},
    {Qt::Key_Down, u'\uf701'},
    {Qt::Key_Left, u'\uf702'},
    {Qt::Key_Right, u'\uf703'},
    {Qt::Key_Delete, u'\uf728'},
    {Qt::Key_Home, u'\uf729'},
    {Qt::Key_End, u'\uf72b'},
    {Qt::Key_PageUp, u'\uf72c'},
    {Qt::Key_PageDown, u'\uf72d'},
}};

}  // namespace

// Each modifier is tested on its own, so combinations add up; Qt modifiers other than these four,
// such as the keypad's, are dropped.
std::uint32_t modifierFlagsFor(Qt::KeyboardModifiers modifiers) {
    std::uint32_t flags = AppKit::kNoModifiers;
    if (modifiers & Qt::ShiftModifier) flags |= AppKit::kShiftKeyMask;
    if (modifiers & Qt::ControlModifier) flags |= AppKit::kControlKeyMask;
    if (modifiers & Qt::AltModifier) flags |= AppKit::kAlternateKeyMask;
    if (modifiers & Qt::MetaModifier) flags |= AppKit::kCommandKeyMask;
    return flags;
}

AppKit::Event keyEventFor(const QKeyEvent& event) {
    const std::uint32_t flags = modifierFlagsFor(event.modifiers());
    for (const auto& [key, character] : kKeyCharacters) {
        // Both strings get the fixed character and Qt's text is never read, so Shift+Return is
        // still U+000D, with Shift only in the flags.
        if (event.key() == key) return AppKit::Event::keyDown(std::u16string(1, character), std::u16string(1, character), flags);
    }
    const std::u16string typed = event.text().toStdU16String();
    std::u16string plain = typed;
    const bool chord = (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    // With Control held, Qt's text may be a control character, so the letter comes from the key
    // code instead. Control+Shift+C has offset 2 from Key_A and base 'A', which gives "C"; without
    // Shift it gives "c".
    if (chord && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z) {
        const int offset = event.key() - Qt::Key_A;
        const char16_t base = (event.modifiers() & Qt::ShiftModifier) ? u'A' : u'a';
        plain = std::u16string(1, static_cast<char16_t>(base + offset));
    }
    // For other keys, and for letters without a chord, plain is the same as typed. The typed text
    // is passed on unchanged even for a chord.
    return AppKit::Event::keyDown(typed, plain, flags);
}

}  // namespace QtMirror
