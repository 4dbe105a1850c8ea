// Classes found by name, base and constructor arguments.
#include "Foundation/ClassRegistry.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Foundation::ClassRegistry;

// Checks a registry of factories that are found by a name together with the base class and the
// constructor argument types. Circle and Square are made through Shape, and their name() tells
// which class and radius came out; Other is a base under which nothing is registered. The tests
// add their factories through static calls and remove none, so each test uses names of its own.
struct Shape {
    virtual ~Shape() = default;
    virtual std::string name() const = 0;
};
struct Circle : Shape {
    explicit Circle(int r = 1) : radius(r) {}
    std::string name() const override { return "circle " + std::to_string(radius); }
    int radius;
};
struct Square : Shape {
    std::string name() const override { return "square"; }
};
struct Other {
    virtual ~Other() = default;
};

TEST(ClassRegistryTest, FindsOnlyTheRegisteredBaseAndArguments) {
    ClassRegistry::add<Shape>("RegistryTestCircle", [] { return std::make_unique<Circle>(); });
    // Same name and base as above, but the int argument makes it a second entry: both must answer,
    // one with radius 1 and the other with 5.
    ClassRegistry::add<Shape, int>("RegistryTestCircle", [](int r) { return std::make_unique<Circle>(r); });

    auto plain = ClassRegistry::make<Shape>("RegistryTestCircle");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->name(), "circle 1");
    auto sized = ClassRegistry::make<Shape, int>("RegistryTestCircle", 5);
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->name(), "circle 5");

    EXPECT_EQ(ClassRegistry::make<Other>("RegistryTestCircle"), nullptr);
    // Argument types have to match exactly: 5L is not converted for the int factory, and the
    // answer is null.
    EXPECT_EQ((ClassRegistry::make<Shape, long>("RegistryTestCircle", 5L)), nullptr);
    EXPECT_EQ(ClassRegistry::make<Shape>("RegistryTestNothing"), nullptr);
}

TEST(ClassRegistryTest, LaterRegistrationReplaces) {
    ClassRegistry::add<Shape>("RegistryTestReplaced", [] { return std::make_unique<Circle>(); });
    ClassRegistry::add<Shape>("RegistryTestReplaced", [] { return std::make_unique<Square>(); });
    auto made = ClassRegistry::make<Shape>("RegistryTestReplaced");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), "square");
}

TEST(ClassRegistryTest, RegistersAndMakesFromManyThreads) {
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    // Each thread writes only its own element, and the counts are read after the joins, so no lock
    // is needed.
    std::vector<int> made(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &made] {
            const std::string name = "RegistryTestThread" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                // The circle made next must carry this round's radius: in round 7 the name has to
                // be "circle 7".
                ClassRegistry::add<Shape>(name, [i] { return std::make_unique<Circle>(i); });
                ClassRegistry::add<Shape>("RegistryTestShared", [t] { return std::make_unique<Circle>(t); });
                auto own = ClassRegistry::make<Shape>(name);
                // Any thread's factory may answer here, so only a null result counts against it.
                auto shared = ClassRegistry::make<Shape>("RegistryTestShared");
                if (own && own->name() == "circle " + std::to_string(i) && shared) ++made[t];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(made[t], 200) << t;
}

}  // namespace
