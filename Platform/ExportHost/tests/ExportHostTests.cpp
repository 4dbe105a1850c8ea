// What ExportHost itself settles: a settings view answers the host and its view tree with one
// override, and the build hands plug-ins the interface version its header says.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AppKit/Event.h"
#include "AppKit/View.h"
#include "ExportHost/ExportPluginProtocol.h"
#include "ExportHost/InterfaceVersion.h"

namespace {

using AppKit::Event;

/// A view that takes one character as its key equivalent and notes that it was offered one.
class KeyView : public AppKit::View {
public:
    KeyView(char16_t key, std::vector<std::string>* offered, std::string name)
        : mKey(key), mOffered(offered), mName(std::move(name)) {}
    bool performKeyEquivalent(const Event& event) override {
        mOffered->push_back(mName);
        return event.charactersIgnoringModifiers() == std::u16string(1, mKey);
    }

private:
    char16_t mKey;
    std::vector<std::string>* mOffered;
    std::string mName;
};

/// A settings view as a plug-in makes one: a box that takes Return itself and passes the rest on.
class SettingsBox : public AppKit::Box, public ExportHost::ExportPluginBoxProtocol {
public:
    explicit SettingsBox(std::vector<std::string>* offered) : mOffered(offered) {}
    bool performKeyEquivalent(const Event& event) override {
        mOffered->push_back("box");
        if (event.charactersIgnoringModifiers() == u"\r") return true;
        return AppKit::Box::performKeyEquivalent(event);
    }

private:
    std::vector<std::string>* mOffered;
};

// The protocol's operation is the view's own: the host asking the box and a window asking the view
// above it reach the same override, which passes what it does not take to the box's subviews.
TEST(ExportPluginBox, TheHostAndTheViewTreeReachTheSameKeyEquivalentOverride) {
    struct Case {
        const char* name;
        std::u16string key;
        bool taken;
        std::vector<std::string> offered;
    };
    const Case cases[] = {
        {"Return", u"\r", true, {"box"}},
        {"x", u"x", true, {"box", "child"}},
        {"Tab", u"\t", false, {"box", "child"}},
    };
    for (const bool throughTheHost : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(throughTheHost ? "the host, " : "the view tree, ") + c.name);
            std::vector<std::string> offered;
            AppKit::View window;
            SettingsBox box(&offered);
            KeyView child(u'x', &offered, "child");
            window.addSubview(&box);
            box.addSubview(&child);
            ExportHost::ExportPluginBoxProtocol& asTheHostSeesIt = box;
            const Event event = Event::keyDown(c.key, c.key);
            EXPECT_EQ(throughTheHost ? asTheHostSeesIt.performKeyEquivalent(event) : window.performKeyEquivalent(event),
                      c.taken);
            EXPECT_EQ(offered, c.offered);
        }
    }
}

// The build reads the version from the header to write it into a plug-in's Info.plist; the host
// compares it with the header's.
TEST(InterfaceVersion, TheBuildWritesThePluginTheVersionOfTheHeader) {
    EXPECT_EQ(GLEANERY_BUILD_INTERFACE_VERSION, ExportHost::kInterfaceVersion);
}

}  // namespace
