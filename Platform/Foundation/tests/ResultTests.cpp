// Result: which side a result holds, and that its value moves out whole.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Foundation/Result.h"

namespace {

using Foundation::Error;
using Foundation::Result;

// Exercises Foundation::Result as the return type of functions that can fail, with half and even
// as small examples that refuse odd numbers. A result converts to true when it holds a value;
// asking for the side it does not hold throws instead of giving rubbish. The tests also cover
// fallbacks, move-only values and an error type other than Error.
Result<int> half(int number) {
    if (number % 2 != 0) return Foundation::failure(std::to_string(number) + ": odd");
    return number / 2;
}

// An empty pair of braces is success here, as there is no value to give.
Result<void> even(int number) {
    if (number % 2 != 0) return Error{"odd"};
    return {};
}

TEST(ResultTests, HoldsTheValueOrTheError) {
    const auto good = half(8);
    ASSERT_TRUE(good);
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(*good, 4);

    const auto bad = half(3);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "3: odd");
    EXPECT_THROW((void)bad.value(), std::bad_variant_access);
    EXPECT_THROW((void)good.error(), std::bad_variant_access);
}

TEST(ResultTests, ValueOrGivesTheFallbackOnlyWithoutAValue) {
    EXPECT_EQ(half(8).value_or(-1), 4);
    EXPECT_EQ(half(3).value_or(-1), -1);
    int held = 5;
    // Success depends on which side is held, not on the pointer, so the missing result is made
    // with failure and not from a null pointer.
    const Result<int*> found = &held;
    const Result<int*> missing = Foundation::failure("none");
    EXPECT_EQ(found.value_or(nullptr), &held);
    EXPECT_EQ(missing.value_or(nullptr), nullptr);
}

TEST(ResultTests, VoidResultSaysOnlyWhetherItFailed) {
    EXPECT_TRUE(even(2));
    const auto bad = even(1);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "odd");
    // A result without a value throws bad_optional_access here, where half's result throws
    // bad_variant_access, so code that catches one will not catch the other.
    EXPECT_THROW((void)even(2).error(), std::bad_optional_access);
}

TEST(ResultTests, MovesAValueThatCannotBeCopied) {
    Result<std::unique_ptr<int>> made = std::make_unique<int>(7);
    ASSERT_TRUE(made);
    // The move is needed: value() on a named result would give an lvalue, and a unique_ptr cannot
    // be copied from it.
    std::unique_ptr<int> taken = std::move(made).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 7);
}

struct Refusal {
    int code = 0;
    std::string message;
};

TEST(ResultTests, CarriesAnErrorTypeOfItsOwn) {
    // The result takes its side from the type it is given: a Refusal makes it fail, a string makes
    // it succeed.
    Result<std::string, Refusal> refused = Refusal{3, "no"};
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, 3);
    Result<std::string, Refusal> given = std::string("yes");
    EXPECT_EQ(given->size(), 3u);
}

}  // namespace
