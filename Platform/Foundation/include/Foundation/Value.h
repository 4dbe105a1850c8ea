// Values that Records hold: texts, numbers that keep their kind, dates, lists and dictionaries.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Foundation {

/// An instant, to the microsecond.
using Date = std::chrono::sys_time<std::chrono::microseconds>;

/// A date as its source gives it: the instant, and the offset from UTC its source wrote the time of
/// day at, when it wrote one (a camera's clock without a zone writes none). Its text form keeps that
/// offset; a property list keeps the instant alone.
struct RecordedDate {
    Date instant;
    std::optional<int> offsetMinutes = std::nullopt;  ///< east of UTC

    /// The instant as a date that records no offset; none for none.
    static std::optional<RecordedDate> of(const std::optional<Date>& instant) {
        if (!instant) return std::nullopt;
        return RecordedDate{*instant, std::nullopt};
    }

    bool operator==(const RecordedDate&) const = default;
};

class Value;

/// A map from key text to value that keeps its keys in insertion order; setting a key that is
/// already present replaces its value in place. Doubles as the property-list dictionary.
class Record {
public:
    using Entry = std::pair<std::string, Value>;
    using const_iterator = std::vector<Entry>::const_iterator;

    Record() = default;
    Record(std::initializer_list<Entry> entries);

    /// Stores value under key: replaces in place when key is present, appends otherwise.
    void set(std::string key, Value value);
    /// The value under key, or none.
    const Value* find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    // Defined below Value: a pair holding Value cannot be instantiated before Value is complete.
    std::size_t size() const;
    bool empty() const;
    void reserve(std::size_t n);
    const_iterator begin() const;
    const_iterator end() const;

    bool operator==(const Record& other) const;

private:
    std::vector<Entry> mEntries;
};

/// The ordered list of Records that an exporter writes.
using RecordList = std::vector<Record>;

/// A text (UTF-8), a 32-bit float, a signed 32-bit integer, a date (with the offset it was recorded
/// at, if any), a list or a dictionary.
/// Constructors are explicit about kinds: a double, a bool or a 64-bit integer does not convert.
class Value {
public:
    using List = std::vector<Value>;
    // Scoped: Kind::Date never stands for the Date type, whatever -Wshadow says.
    // Kind::Date is meant to read like the type Date it stands for; -Wshadow would flag the name.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
    enum class Kind { Text, Float, Integer, Date, List, Dictionary };
#pragma GCC diagnostic pop

    Value(std::string text) : mStorage(std::move(text)) {}
    Value(std::string_view text) : mStorage(std::string(text)) {}
    Value(const char* text) : mStorage(std::string(text)) {}
    Value(float number) : mStorage(number) {}
    Value(std::int32_t number) : mStorage(number) {}
    Value(Date date) : mStorage(RecordedDate{date, std::nullopt}) {}
    Value(RecordedDate date) : mStorage(date) {}
    Value(List list) : mStorage(std::move(list)) {}
    Value(Record dictionary) : mStorage(std::move(dictionary)) {}
    Value(double) = delete;
    Value(bool) = delete;
    Value(std::int64_t) = delete;
    Value(std::uint32_t) = delete;

    Kind kind() const { return static_cast<Kind>(mStorage.index()); }

    /// The alternative of that kind, or none.
    const std::string* text() const { return std::get_if<std::string>(&mStorage); }
    const float* floatNumber() const { return std::get_if<float>(&mStorage); }
    const std::int32_t* integer() const { return std::get_if<std::int32_t>(&mStorage); }
    /// A date's instant.
    const Date* date() const {
        const RecordedDate* recorded = recordedDate();
        return recorded != nullptr ? &recorded->instant : nullptr;
    }
    /// A date with the offset it was recorded at.
    const RecordedDate* recordedDate() const { return std::get_if<RecordedDate>(&mStorage); }
    const List* list() const { return std::get_if<List>(&mStorage); }
    const Record* dictionary() const { return std::get_if<Record>(&mStorage); }

    /// The text form: a text is itself; an integer in decimal; a float in the shortest form that
    /// reads back as the same float; a date in RFC 3339 at its recorded offset, else in the local
    /// time zone; a list as "(a, b)"; a dictionary as "{k = v; }".
    std::string description() const;
    /// Appends the text form to out, without a temporary for texts.
    void appendDescription(std::string& out) const;

    bool operator==(const Value& other) const { return mStorage == other.mStorage; }

private:
    using Storage = std::variant<std::string, float, std::int32_t, RecordedDate, List, Record>;
    template <Kind K, class T>
    static constexpr bool kStoresAt =
        std::is_same_v<std::variant_alternative_t<static_cast<std::size_t>(K), Storage>, T>;
    // kind() reads the variant's index as a Kind.
    static_assert(std::variant_size_v<Storage> == static_cast<std::size_t>(Kind::Dictionary) + 1 &&
                      kStoresAt<Kind::Text, std::string> && kStoresAt<Kind::Float, float> &&
                      kStoresAt<Kind::Integer, std::int32_t> && kStoresAt<Kind::Date, RecordedDate> &&
                      kStoresAt<Kind::List, List> && kStoresAt<Kind::Dictionary, Record>,
                  "Kind must list the kinds in the order of Storage's alternatives");

    Storage mStorage;
};

inline std::size_t Record::size() const { return mEntries.size(); }
inline bool Record::empty() const { return mEntries.empty(); }
inline void Record::reserve(std::size_t n) { mEntries.reserve(n); }
inline Record::const_iterator Record::begin() const { return mEntries.begin(); }
inline Record::const_iterator Record::end() const { return mEntries.end(); }

/// RFC 3339 in the process's local time zone with its offset ("2024-05-01T14:34:56+02:00");
/// fractional seconds appear only when the instant has them.
std::string describeDate(Date date);
/// Shortest text that reads back as the same float ("4032", "0.5").
std::string describeFloat(float number);

}  // namespace Foundation
