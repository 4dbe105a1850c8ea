// Records and the text forms of values.
#include "Foundation/Value.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace Foundation {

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
    return std::all_of(mEntries.begin(), mEntries.end(), [&other](const Entry& entry) {
        const Value* found = other.find(entry.first);
        return found != nullptr && *found == entry.second;
    });
}

namespace {

void appendFloat(std::string& out, float number) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

void appendInteger(std::string& out, std::int32_t number) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

void appendDate(std::string& out, Date date) {
    using namespace std::chrono;
    const sys_seconds whole = floor<seconds>(date);
    const auto micros = static_cast<long>((date - whole).count());
    const std::time_t t = static_cast<std::time_t>(whole.time_since_epoch().count());

    std::tm local{};
    long offset = 0;
    if (localtime_r(&t, &local) != nullptr) offset = local.tm_gmtoff;
    // RFC 3339 offsets have no seconds (old local mean times do): show the instant at the whole-minute
    // offset so that the text still names exactly this instant.
    offset -= offset % 60;
    const std::time_t shifted = t + offset;
    std::tm fields{};
    if (gmtime_r(&shifted, &fields) == nullptr) return;

    char buffer[64];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", fields.tm_year + 1900,
                               fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    if (micros != 0) {
        char fraction[8];
        std::snprintf(fraction, sizeof fraction, "%06ld", micros);
        int digits = 6;
        while (fraction[digits - 1] == '0') --digits;
        length += std::snprintf(buffer + length, sizeof buffer - static_cast<std::size_t>(length), ".%.*s",
                                digits, fraction);
    }
    const long minutes = (offset < 0 ? -offset : offset) / 60;
    length += std::snprintf(buffer + length, sizeof buffer - static_cast<std::size_t>(length), "%c%02ld:%02ld",
                            offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    out.append(buffer, static_cast<std::size_t>(length));
}

}  // namespace

std::string Value::description() const {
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
        appendDate(out, *date());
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
    appendDate(out, date);
    return out;
}

std::string describeFloat(float number) {
    std::string out;
    appendFloat(out, number);
    return out;
}

}  // namespace Foundation
