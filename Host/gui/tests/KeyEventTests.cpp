// Key presses: what the model sees of a Qt key press, and the settings view's key equivalents.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "AppKit/Control.h"
#include "mirror/KeyEvents.h"
#include "mirror/Mirror.h"

namespace {

TEST(KeyEvents, TranslatesQtKeyPressesToTheModelsCharacters) {
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        std::u16string characters;
        std::u16string ignoringModifiers;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, "\r", u"\r", u"\r", AppKit::kNoModifiers},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", u"\u0003", u"\u0003", AppKit::kNoModifiers},
        {Qt::Key_Tab, Qt::NoModifier, "\t", u"\t", u"\t", AppKit::kNoModifiers},
        {Qt::Key_Escape, Qt::NoModifier, "\x1b", u"\u001b", u"\u001b", AppKit::kNoModifiers},
        {Qt::Key_Backspace, Qt::NoModifier, "\b", u"\u007f", u"\u007f", AppKit::kNoModifiers},
        {Qt::Key_Up, Qt::NoModifier, "", u"\uf700", u"\uf700", AppKit::kNoModifiers},
        {Qt::Key_Delete, Qt::NoModifier, "\x7f", u"\uf728", u"\uf728", AppKit::kNoModifiers},
        {Qt::Key_A, Qt::NoModifier, "a", u"a", u"a", AppKit::kNoModifiers},
        {Qt::Key_A, Qt::ShiftModifier, "A", u"A", u"A", AppKit::kShiftKeyMask},
        {Qt::Key_A, Qt::ControlModifier, "\x01", u"\u0001", u"a", AppKit::kControlKeyMask},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "\x01", u"\u0001", u"A",
         AppKit::kControlKeyMask | AppKit::kShiftKeyMask},
        {Qt::Key_E, Qt::AltModifier, QString::fromUtf8("é"), u"é", u"e", AppKit::kAlternateKeyMask},
        {Qt::Key_S, Qt::MetaModifier, "s", u"s", u"s", AppKit::kCommandKeyMask},
        {Qt::Key_Eacute, Qt::NoModifier, QString::fromUtf8("é"), u"é", u"é", AppKit::kNoModifiers},
    };
    for (const Case& c : cases) {
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        const AppKit::Event event = QtMirror::keyEventFor(press);
        EXPECT_EQ(event.characters(), c.characters) << "key " << std::hex << c.key;
        EXPECT_EQ(event.charactersIgnoringModifiers(), c.ignoringModifiers) << "key " << std::hex << c.key;
        EXPECT_EQ(event.modifierFlags(), c.flags) << "key " << std::hex << c.key;
    }
}

/// A box that takes Return and keypad Enter, as the settings view does, and records every offer.
class RecordingBox final : public AppKit::Box {
public:
    bool performKeyEquivalent(const AppKit::Event& event) override {
        const std::u16string& characters = event.charactersIgnoringModifiers();
        offered.push_back(characters);
        return characters == u"\r" || characters == u"\u0003";
    }
    std::vector<std::u16string> offered;
};

/// Counts the key presses that reach it.
class KeyCounter final : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++presses;
        event->accept();
    }
};

TEST(KeyEquivalents, KeysTheControlsLeaveAreOfferedOnceToTheRootView) {
    RecordingBox box;
    box.setFrame({0, 0, 200, 100});
    AppKit::Button button;
    button.setFrame({10, 10, 80, 24});
    box.addSubview(&button);
    KeyCounter outer;
    QtMirror::Mirror mirror;
    mirror.build(box, &outer);
    QWidget* buttonWidget = mirror.widgetOf(button);

    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::u16string offered;
        bool reachesOuter;
    };
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, u"\r", false},
        {Qt::Key_Enter, Qt::KeypadModifier, u"\u0003", false},
        {Qt::Key_Escape, Qt::NoModifier, u"\u001b", true},
    };
    for (const Case& c : cases) {
        box.offered.clear();
        outer.presses = 0;
        QTest::keyClick(buttonWidget, static_cast<Qt::Key>(c.key), c.modifiers);
        ASSERT_EQ(box.offered.size(), 1u) << "key " << std::hex << c.key;
        EXPECT_EQ(box.offered[0], c.offered);
        EXPECT_EQ(outer.presses, c.reachesOuter ? 1 : 0) << "key " << std::hex << c.key;
    }
}

}  // namespace
