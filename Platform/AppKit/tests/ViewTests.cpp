// The view tree, its windows, key equivalents, and what each state change tells the observers.
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "AppKit/Control.h"
#include "AppKit/ProgressIndicator.h"
#include "AppKit/View.h"
#include "AppKit/Window.h"
#include "TestSupport.h"

namespace {

using namespace AppKit;
using AppKitTest::RecordingObserver;

// There is no removeFromSuperview between the two adds: the second add alone must clear the old
// parent's list as well as set the new link.
TEST(AppKitViewTree, AddSubviewTakesTheViewFromItsFormerSuperview) {
    View first, second, child;
    first.addSubview(&child);
    second.addSubview(&child);
    EXPECT_TRUE(first.subviews().empty());
    ASSERT_EQ(second.subviews().size(), 1u);
    EXPECT_EQ(child.superview(), &second);

    child.removeFromSuperview();
    EXPECT_TRUE(second.subviews().empty());
    EXPECT_EQ(child.superview(), nullptr);
}

// Covers both ways to close a loop: adding an ancestor below its own descendant, and adding a view
// to itself. A refused call leaves the existing links as they were.
TEST(AppKitViewTree, RefusesToMakeACycle) {
    View outer, inner;
    outer.addSubview(&inner);
    inner.addSubview(&outer);
    inner.addSubview(&inner);
    EXPECT_EQ(outer.superview(), nullptr);
    EXPECT_TRUE(inner.subviews().empty());
}

// The visiting order is root, a, nested, b. Both nested and b carry "twin", and nested wins
// although b is nearer the root, because the whole subtree of a is searched before b.
TEST(AppKitViewTree, FindsAViewByIdentifierInPreOrder) {
    View root, a, b, nested;
    root.setIdentifier("root");
    a.setIdentifier("a");
    nested.setIdentifier("twin");
    b.setIdentifier("twin");
    root.addSubview(&a);
    root.addSubview(&b);
    a.addSubview(&nested);
    EXPECT_EQ(root.findViewWithIdentifier("root"), &root);
    EXPECT_EQ(root.findViewWithIdentifier("twin"), &nested);
    // The search covers only the receiver and what lies below it, so b does not find its sibling
    // a.
    EXPECT_EQ(b.findViewWithIdentifier("a"), nullptr);
}

// The tree is built before it gets a window, so leaf must find its window through its ancestors
// rather than from a link made when it was added.
TEST(AppKitViewTree, WindowIsTheOneWhoseContentIsTheRoot) {
    Window window;
    View content, group, leaf;
    content.addSubview(&group);
    group.addSubview(&leaf);
    EXPECT_EQ(leaf.window(), nullptr);
    window.setContentView(&content);
    EXPECT_EQ(leaf.window(), &window);
    EXPECT_EQ(content.window(), &window);

    // Only group is detached, yet leaf loses its window too, since its root is now group and no
    // longer content.
    group.removeFromSuperview();
    EXPECT_EQ(leaf.window(), nullptr);

    Window other;
    other.setContentView(&content);
    EXPECT_EQ(window.contentView(), nullptr) << "a view is the content of one window only";
    EXPECT_EQ(content.window(), &other);
}

// The reverse of giving a view to a window: a view is either a window's content or a subview, and
// the later call wins on both sides of the link.
TEST(AppKitViewTree, AddingAContentViewAsSubviewTakesItOutOfItsWindow) {
    Window window;
    View content, holder;
    window.setContentView(&content);
    holder.addSubview(&content);
    EXPECT_EQ(window.contentView(), nullptr);
    EXPECT_EQ(content.window(), nullptr);
}

// Links are raw: whichever side goes first, the other must not keep a dangling link.
TEST(AppKitViewTree, DestroyingEitherSideUnhooksTheLinks) {
    {
        // The side to be destroyed first is held by unique_ptr, so reset() picks the moment while
        // the other side is still alive to be checked.
        auto parent = std::make_unique<View>();
        View child;
        parent->addSubview(&child);
        parent.reset();
        EXPECT_EQ(child.superview(), nullptr);
        EXPECT_EQ(child.window(), nullptr);
    }
    {
        View parent;
        auto child = std::make_unique<View>();
        // The sibling shows that destroying child removes only its own entry and keeps the rest of
        // the list.
        View sibling;
        parent.addSubview(child.get());
        parent.addSubview(&sibling);
        child.reset();
        ASSERT_EQ(parent.subviews().size(), 1u);
        EXPECT_EQ(parent.subviews()[0], &sibling);
    }
    {
        auto window = std::make_unique<Window>();
        View content, leaf;
        content.addSubview(&leaf);
        window->setContentView(&content);
        window.reset();
        EXPECT_EQ(leaf.window(), nullptr);
    }
    {
        Window window;
        auto content = std::make_unique<View>();
        window.setContentView(content.get());
        content.reset();
        EXPECT_EQ(window.contentView(), nullptr);
    }
}

/// A view that takes one character as its key equivalent and records what it was offered.
class KeyView : public View {
public:
    // The offered list is shared by all the views of a test and is not owned; it must outlive
    // them.
    explicit KeyView(char16_t key, std::vector<KeyView*>* offered) : mKey(key), mOffered(offered) {}
    // Records the offer first, then tries its own key, and only then lets the base class pass the
    // event to the subviews. The shared list therefore shows the views in pre-order, including
    // those that declined.
    bool performKeyEquivalent(const Event& event) override {
        mOffered->push_back(this);
        if (event.charactersIgnoringModifiers() == std::u16string(1, mKey)) return true;
        return View::performKeyEquivalent(event);
    }

private:
    char16_t mKey;
    std::vector<KeyView*>* mOffered;
};

TEST(AppKitKeyEquivalents, AreOfferedToSubviewsInOrderUntilOneTakesIt) {
    std::vector<KeyView*> offered;
    Box box;
    KeyView first(u'a', &offered), second(u'b', &offered), nested(u'c', &offered), last(u'd', &offered);
    box.addSubview(&first);
    box.addSubview(&second);
    second.addSubview(&nested);
    box.addSubview(&last);

    // first declines "c", second declines and passes it to nested, which takes it, so last is
    // never asked. The event's characters are "C" with Shift, but the match uses the unmodified
    // "c".
    EXPECT_TRUE(box.performKeyEquivalent(Event::keyDown(u"C", u"c", kShiftKeyMask)));
    EXPECT_EQ(offered, (std::vector<KeyView*>{&first, &second, &nested}));

    offered.clear();
    // No view takes "z", so the search runs through all four and the box answers false.
    EXPECT_FALSE(box.performKeyEquivalent(Event::keyDown(u"z", u"z")));
    EXPECT_EQ(offered, (std::vector<KeyView*>{&first, &second, &nested, &last}));
}

// Both views take the same key and the hidden one comes first, so it would win if it were asked at
// all.
TEST(AppKitKeyEquivalents, SkipHiddenViews) {
    std::vector<KeyView*> offered;
    View root;
    KeyView hidden(u'a', &offered), shown(u'a', &offered);
    root.addSubview(&hidden);
    root.addSubview(&shown);
    hidden.setHidden(true);
    EXPECT_TRUE(root.performKeyEquivalent(Event::keyDown(u"a", u"a")));
    EXPECT_EQ(offered, (std::vector<KeyView*>{&shown}));
}

// One row of the table below: make builds a fresh view, and change puts it into a new state.
// change is run twice on the same view, so it must set a fixed value and not toggle or add.
struct SetterCase {
    const char* name;
    std::function<std::unique_ptr<View>()> make;
    std::function<void(View&)> change;
};

template <class T>
std::unique_ptr<View> make() {
    return std::make_unique<T>();
}

// The reference form of dynamic_cast throws std::bad_cast when a row pairs a setter with the wrong
// view class, so the mistake fails the test instead of passing a null on.
template <class T>
T& as(View& view) {
    return dynamic_cast<T&>(view);
}

TEST(AppKitViewState, EachSetterTellsTheObserversOnceAndOnlyWhenTheStateChanges) {
    // Each value must differ from what a fresh view starts with, or the first run would report no
    // change. setEnabled(false), for instance, counts because a button starts enabled.
    const SetterCase cases[] = {
        {"frame", make<View>, [](View& v) { v.setFrame(Rect{1, 2, 3, 4}); }},
        {"hidden", make<View>, [](View& v) { v.setHidden(true); }},
        {"box title", make<Box>, [](View& v) { as<Box>(v).setTitle("Fields"); }},
        {"tag", make<Button>, [](View& v) { as<Button>(v).setTag(7); }},
        {"enabled", make<Button>, [](View& v) { as<Button>(v).setEnabled(false); }},
        {"button title", make<Button>, [](View& v) { as<Button>(v).setTitle("Copy"); }},
        {"state", make<Button>, [](View& v) { as<Button>(v).setState(ControlState::On); }},
        {"button type", make<Button>, [](View& v) { as<Button>(v).setButtonType(ButtonType::Switch); }},
        {"string value", make<TextField>, [](View& v) { as<TextField>(v).setStringValue("3 of 10"); }},
        {"indeterminate", make<ProgressIndicator>, [](View& v) { as<ProgressIndicator>(v).setIndeterminate(false); }},
        {"min value", make<ProgressIndicator>, [](View& v) { as<ProgressIndicator>(v).setMinValue(-1); }},
        {"max value", make<ProgressIndicator>, [](View& v) { as<ProgressIndicator>(v).setMaxValue(20); }},
        {"double value", make<ProgressIndicator>, [](View& v) { as<ProgressIndicator>(v).setDoubleValue(5); }},
        {"animation", make<ProgressIndicator>, [](View& v) { as<ProgressIndicator>(v).startAnimation(nullptr); }},
        {"pop-up selection",
         [] {
             auto popUp = std::make_unique<PopUpButton>();
             // Index 0 needs an item to select. It is added while the view is made, before the
             // observer exists, so adding it is not counted.
             popUp->addItemWithTitle("CSV");
             return std::unique_ptr<View>(std::move(popUp));
         },
         [](View& v) { as<PopUpButton>(v).selectItemAtIndex(0); }},
    };
    for (const SetterCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<View> view = c.make();
        // Built after the view so that setup goes unheard, and destroyed before it at the end of
        // each round.
        RecordingObserver observer;
        c.change(*view);
        EXPECT_EQ(observer.changes(*view), 1);
        observer.clear();
        // The same value again: the state is already there, so no observer may be told.
        c.change(*view);
        EXPECT_EQ(observer.changes(*view), 0);
        EXPECT_TRUE(observer.displayed.empty()) << "a state change is not a request to draw now";
    }
}

// Each display() is a request of its own, so two calls give two records even though nothing
// changed in between.
TEST(AppKitViewState, DisplayAsksToDrawNow) {
    TextField field;
    RecordingObserver observer;
    field.display();
    field.display();
    EXPECT_EQ(observer.displays(field), 2);
    EXPECT_EQ(observer.changes(field), 0);
}

// The steps 1, 1 and 0 bring the bar from 0 to 2. Only the first two change the value, so two
// changes are reported. The maximum is set before the observer exists and is not counted.
TEST(AppKitViewState, ProgressMovesByItsIncrements) {
    ProgressIndicator bar;
    bar.setMaxValue(20);
    RecordingObserver observer;
    bar.incrementBy(1.0);
    bar.incrementBy(1.0);
    bar.incrementBy(0.0);
    EXPECT_EQ(bar.doubleValue(), 2.0);
    EXPECT_EQ(observer.changes(bar), 2);
}

TEST(AppKitViewState, AnObserverRemovedWhileAnotherIsToldHearsNothingMore) {
    TextField field;
    RecordingObserver second;
    // Changes the list of observers from inside a notification, so the application must cope with
    // an entry vanishing while it is still telling the others.
    struct Remover : AppKit::DisplayObserver {
        DisplayObserver* victim = nullptr;
        void viewDidChange(View&) override { Application::shared().removeObserver(victim); }
    } remover;
    // The remover is told first only when it registered first, so register it ahead of a fresh one.
    Application::shared().removeObserver(&second);
    Application::shared().addObserver(&remover);
    Application::shared().addObserver(&second);
    remover.victim = &second;
    field.setStringValue("x");
    // Unlike RecordingObserver, this struct does not unregister itself, so it must be removed
    // before it goes out of scope.
    Application::shared().removeObserver(&remover);
    EXPECT_EQ(second.changes(field), 0);
}

}  // namespace
