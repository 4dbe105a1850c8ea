// Records and the text forms of values.
#include "Foundation/Value.h"

#include <algorithm>
#include <charconv>

#include "Foundation/DateText.h"

namespace Foundation {

// Keeps a record as a flat list of key and value pairs, searched from the front, and turns values
// into text. The constructor feeds its entries through set, so a repeated key keeps its first
// position and takes the later value. Comparison relies on the unique keys this gives. Text forms
// are appended to one string, with lists and dictionaries recursing into their items.
Record::Record(std::initializer_list<Entry> entries) {
    mEntries.reserve(entries.size());
    for (const Entry& entry : entries) set(entry.first, entry.second);
}

void Record::set(std::string key, Value value) {
    for (Entry& entry : mEntries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    mEntries.emplace_back(std::move(key), std::move(value));
}

const Value* Record::find(std::string_view key) const {
    for (const Entry& entry : mEntries) {
        if (entry.first == key) return &entry.second;
    }
    return nullptr;
}

bool Record::operator==(const Record& other) const {
    // Dictionaries are equal by content; the order of their keys carries no meaning.
    if (mEntries.size() != other.mEntries.size()) return false;
    // Looking up one side's keys in the other is enough: with equal sizes and unique keys, no
    // entry of other can stay unmatched.
    return std::all_of(mEntries.begin(), mEntries.end(), [&other](const Entry& entry) {
        const Value* found = other.find(entry.first);
        return found != nullptr && *found == entry.second;
    });
}

namespace {

void appendFloat(std::string& out, float number) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    // After a failed conversion the range is empty, so nothing is appended instead of unfinished
    // buffer contents.
    out.append(buffer, ec == std::errc() ? end : buffer);
}

void appendInteger(std::string& out, std::int32_t number) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

std::string Value::description() const {
    // A text is returned as it stands; other kinds are built up in out.
    if (const std::string* t = text()) return *t;
    std::string out;
    appendDescription(out);
    return out;
}

void Value::appendDescription(std::string& out) const {
    switch (kind()) {
    case Kind::Text:
        out.append(*text());
        break;
    case Kind::Float:
        appendFloat(out, *floatNumber());
        break;
    case Kind::Integer:
        appendInteger(out, *integer());
        break;
    case Kind::Date:
        appendDateText(out, *recordedDate());
        break;
    case Kind::List: {
        out.push_back('(');
        bool first = true;
        for (const Value& item : *list()) {
            if (!first) out.append(", ");
            first = false;
            item.appendDescription(out);
        }
        out.push_back(')');
        break;
    }
    // Each entry closes with "; ", the last one too, so a = 1 gives "{a = 1; }" and an empty
    // dictionary "{}".
    case Kind::Dictionary:
        out.push_back('{');
        for (const auto& [key, value] : *dictionary()) {
            out.append(key);
            out.append(" = ");
            value.appendDescription(out);
            out.append("; ");
        }
        out.push_back('}');
        break;
    }
}

std::string describeDate(Date date) {
    std::string out;
    appendDateText(out, date);
    return out;
}

std::string describeFloat(float number) {
    std::string out;
    appendFloat(out, number);
    return out;
}

}  // namespace Foundation
