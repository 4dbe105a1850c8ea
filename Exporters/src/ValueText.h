// The text forms that the exporters write, with every date of an export through one date writer.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "Foundation/DateText.h"
#include "Foundation/Value.h"

namespace scribant::detail {

/// A value's text form as Value::description gives it, without a copy for texts and with the local
/// offsets of the export's dates that record none looked up once per hour.
class ValueText {
public:
    /// Valid until the next call.
    std::string_view operator()(const Foundation::Value& value) {
        if (const std::string* text = value.text()) return *text;
        mScratch.clear();
        if (const Foundation::RecordedDate* date = value.recordedDate()) {
            mDates.append(mScratch, *date);
        } else {
            value.appendDescription(mScratch);
        }
        return mScratch;
    }

    /// Room that PutScalar needs at its destination.
    static constexpr std::size_t kMostScalarLength = Foundation::DateTextWriter::kMostLength;

    /// Writes the text form of a number or a date at at, which has room for kMostScalarLength bytes,
    /// and answers its end; answers none for other kinds. Numbers as Value::description writes them.
    char* PutScalar(char* at, const Foundation::Value& value) {
        if (const Foundation::RecordedDate* date = value.recordedDate()) return mDates.put(at, *date);
        if (const float* number = value.floatNumber()) return PutNumber(at, *number);
        if (const std::int32_t* number = value.integer()) return PutNumber(at, *number);
        return nullptr;
    }

private:
    template <class Number>
    static char* PutNumber(char* at, Number number) {
        const auto [end, error] = std::to_chars(at, at + kMostScalarLength, number);
        return error == std::errc() ? end : at;
    }

    Foundation::DateTextWriter mDates;
    std::string mScratch;
};

/// Asks the processor for a Record's entries: each Record keeps them in a block of its own.
inline void PrefetchEntries(const Foundation::Record& record) {
    if (record.empty()) return;
    const char* first = reinterpret_cast<const char*>(&*record.begin());
    const char* end = first + record.size() * sizeof(Foundation::Record::Entry);
    for (const char* line = first; line < end; line += 64) __builtin_prefetch(line);
}

/// Asks the processor for the texts of a Record whose entries are at hand: they lie scattered over
/// the heap.
inline void PrefetchTexts(const Foundation::Record& record) {
    for (const auto& entry : record) {
        if (const std::string* text = entry.second.text()) __builtin_prefetch(text->data());
    }
}

/// Calls write for each Record in order until it answers false, asking for the memory of the Records
/// a few ahead, so that writing waits for no scattered text: an export is otherwise bound by those
/// waits, not by its work. Answers whether write answered true for every Record.
template <class Write>
bool ForEachRecord(const Foundation::RecordList& records, Write&& write) {
    constexpr std::size_t kEntriesAhead = 8;
    constexpr std::size_t kTextsAhead = 4;
    const std::size_t count = records.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kEntriesAhead < count) PrefetchEntries(records[i + kEntriesAhead]);
        if (i + kTextsAhead < count) PrefetchTexts(records[i + kTextsAhead]);
        if (!write(records[i])) return false;
    }
    return true;
}

}  // namespace scribant::detail
