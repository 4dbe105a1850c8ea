// Which keyword separators a front end takes, and how a user types a tab.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Settings/KeywordSeparator.h"

namespace {

using namespace std::string_literals;

TEST(KeywordSeparator, WhatCannotStandBetweenKeywordsIsRefusedSayingWhy) {
    struct Case {
        std::string separator;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {" ", {}},
        {"; ", {}},
        {"\t", {}},
        // Delimited text quotes a field that holds its delimiter or its quote.
        {",", {}},
        {"\" | \"", {}},
        {" · ", {}},
        {"", "an empty separator runs the keywords together"},
        {"a\0b"s, "the separator holds a NUL byte"},
        {"\n", "the separator holds a line break, which would end the row"},
        {";\r", "the separator holds a line break, which would end the row"},
        {"\x01", "the separator holds U+0001, which XML 1.0 cannot carry"},
        {"; \xFF", "the separator holds the byte 0xFF, which is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.separator);
        EXPECT_EQ(Settings::keywordSeparatorProblem(c.separator), c.problem);
    }
    for (const std::string_view offered : Settings::kOfferedKeywordSeparators) {
        EXPECT_EQ(Settings::keywordSeparatorProblem(offered), std::nullopt) << offered;
    }
}

TEST(KeywordSeparator, BackslashTStandsForATabAndTwoBackslashesForOne) {
    struct Case {
        std::string typed;
        std::string separator;
    };
    const Case cases[] = {
        {"\\t", "\t"},     {"\t", "\t"},      {";\\t", ";\t"},     {"\\\\t", "\\t"},
        {"\\\\", "\\"},    {"\\n", "\\n"},    {"a\\", "a\\"},      {"; ", "; "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Settings::keywordSeparatorFromTyped(c.typed), c.separator);
        // What the completions offer reads back as the separator it stands for.
        EXPECT_EQ(Settings::keywordSeparatorFromTyped(Settings::typedKeywordSeparator(c.separator)), c.separator);
    }
    EXPECT_EQ(Settings::typedKeywordSeparator("\t"), "\\t");
}

}  // namespace
