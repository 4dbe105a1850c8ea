// Pasteboards: declared types, data under them, and property lists as XML.
#include <gtest/gtest.h>

#include "AppKit/Pasteboard.h"

namespace {

using AppKit::Pasteboard;
using Foundation::ByteBuffer;
using Foundation::Value;

// Refusal shows as a false result, not an exception. Declaring one type opens no other:
// "OtherType" is still refused, and the "x" stored before stays untouched.
TEST(AppKitPasteboard, DataGoesOnlyUnderDeclaredTypes) {
    Pasteboard board;
    EXPECT_FALSE(board.setData(ByteBuffer("x"), "ExportKeyPboardType"));
    EXPECT_FALSE(board.dataForType("ExportKeyPboardType"));

    board.declareTypes({"ExportKeyPboardType"}, nullptr);
    EXPECT_TRUE(board.setData(ByteBuffer("x"), "ExportKeyPboardType"));
    EXPECT_FALSE(board.setData(ByteBuffer("y"), "OtherType"));
    EXPECT_EQ(board.dataForType("ExportKeyPboardType"), ByteBuffer("x"));
}

TEST(AppKitPasteboard, DeclaringClearsTheDataAndCountsTheChange) {
    Pasteboard board;
    // The repeated "A" is dropped and the first position kept, giving A, B. The result is the new
    // change count, 1 on a fresh board.
    EXPECT_EQ(board.declareTypes({"A", "B", "A"}, nullptr), 1);
    EXPECT_EQ(board.types(), (std::vector<std::string>{"A", "B"}));
    board.setData(ByteBuffer("old"), "A");
    // "A" is declared both times, yet its data does not survive. The count goes from 1 to 2, so
    // the setData in between did not add to it.
    EXPECT_EQ(board.declareTypes({"A"}, nullptr), 2);
    EXPECT_EQ(board.changeCount(), 2);
    EXPECT_FALSE(board.dataForType("A"));
}

TEST(AppKitPasteboard, PropertyListsAreStoredAsXMLAndReadBack) {
    Pasteboard board;
    board.declareTypes({"ExportKeyPboardType"}, nullptr);
    const Value rows(Value::List{0, 3, 7});
    ASSERT_TRUE(board.setPropertyList(rows, "ExportKeyPboardType"));

    auto bytes = board.dataForType("ExportKeyPboardType");
    ASSERT_TRUE(bytes);
    // Looks for fragments only, so the layout of the XML may change.
    EXPECT_NE(bytes->view().find("<plist"), std::string_view::npos);
    EXPECT_NE(bytes->view().find("<integer>7</integer>"), std::string_view::npos);
    EXPECT_EQ(board.propertyListForType("ExportKeyPboardType"), rows);
}

TEST(AppKitPasteboard, WhatIsNotAPropertyListReadsAsNone) {
    Pasteboard board;
    board.declareTypes({"A"}, nullptr);
    EXPECT_FALSE(board.propertyListForType("A")) << "no data";
    board.setData(ByteBuffer("not a property list"), "A");
    EXPECT_FALSE(board.propertyListForType("A"));
    EXPECT_FALSE(board.setPropertyList(Value(Value::List{1}), "B")) << "undeclared type";
    // Character 7 is a control character that XML 1.0 does not allow, not even as a character
    // reference.
    EXPECT_FALSE(board.setPropertyList(Value("bell \x07"), "A")) << "XML cannot carry the text";
}

}  // namespace
