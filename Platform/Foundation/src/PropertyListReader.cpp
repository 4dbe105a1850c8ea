// Property lists read through libplist, once screened for what libplist cannot survive.
#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "Foundation/PropertyList.h"
#include "PropertyListNodes.h"
#include "PropertyListPlace.h"
#include "PropertyListScreen.h"

namespace Foundation {

namespace {

using detail::describePlace;
using detail::Step;

// Reads XML or binary property lists into Values in three stages. parsePropertyList() first has
// screenPropertyList() look at the raw bytes, then libplist builds a tree, then a Reader copies
// that tree into Values. The order counts: libplist and the recursive Reader get to work only once
// the screen has accepted the nesting. A Node owns the tree during the walk. Nested Reader calls
// share mPath, from which describePlace() names the spot in an error.
struct NodeFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeFree>;

// libplist counts dates in seconds from 2001-01-01T00:00:00Z.
constexpr std::chrono::seconds kPlistEpoch{978307200};
class Reader {
public:
    Reader(bool lenient, std::string* error) : mLenient(lenient), mError(error) {}

    // False on failure; out stays empty for a node left out.
    bool value(plist_t node, std::optional<Value>& out) {
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // The length decides how much is copied, so a zero byte inside the text does not end
            // it. A null pointer gives an empty string.
            out.emplace(std::string(text != nullptr ? text : "", text != nullptr ? length : 0));
            return true;
        }
        case PLIST_UINT: {
            std::uint64_t bits = 0;
            plist_get_uint_val(node, &bits);
            // The unsigned bits carry negative numbers as two's complement, so they are made
            // signed before the range test. 2147483648 is the first positive number refused.
            const auto number = static_cast<std::int64_t>(bits);
            if (number < std::numeric_limits<std::int32_t>::min() ||
                number > std::numeric_limits<std::int32_t>::max()) {
                return unsupported("the integer " + std::to_string(number) + ", wider than 32 bits", true);
            }
            out.emplace(static_cast<std::int32_t>(number));
            return true;
        }
        case PLIST_REAL: {
            double number = 0;
            plist_get_real_val(node, &number);
            // Digits beyond a float's precision are rounded away, as a Value holds a float.
            out.emplace(static_cast<float>(number));
            return true;
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0;
            std::int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            // libplist keeps 32-bit seconds and answers the lowest one for any date it cannot hold.
            if (seconds == std::numeric_limits<std::int32_t>::min()) {
                return unsupported("a date outside 1932-12-13 to 2069-01-19, which libplist cannot read", true);
            }
            // The epoch shifts seconds since 2001 to seconds since 1970: 86400 in the file gives
            // 978393600, which is 2001-01-02.
            out.emplace(Date(kPlistEpoch + std::chrono::seconds(seconds) + std::chrono::microseconds(micros)));
            return true;
        }
        case PLIST_ARRAY: {
            Value::List list;
            const std::uint32_t size = plist_array_get_size(node);
            list.reserve(size);
            for (std::uint32_t i = 0; i < size; ++i) {
                // Counts from 1, since item 0 stands for a dictionary key.
                mPath.push_back(Step{i + 1, {}});
                std::optional<Value> element;
                bool ok = value(plist_array_get_item(node, i), element);
                mPath.pop_back();
                if (!ok) return false;
                // A node left out by a lenient read adds nothing, so later items move up.
                if (element) list.push_back(std::move(*element));
            }
            out.emplace(std::move(list));
            return true;
        }
        case PLIST_DICT:
            return dictionary(node, out);
        case PLIST_BOOLEAN:
            return unsupported("a boolean");
        case PLIST_DATA:
            return unsupported("data");
        case PLIST_UID:
            return unsupported("a UID");
        default:
            return unsupported("a node of unknown type");
        }
    }

private:
    bool dictionary(plist_t node, std::optional<Value>& out) {
        Record record;
        record.reserve(plist_dict_get_size(node));
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        bool ok = true;
        while (ok) {
            // libplist allocates a copy of the key for each entry. It is freed on both ways out of
            // this step, after the copy into a std::string.
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &rawKey, &item);
            if (item == nullptr) {
                std::free(rawKey);
                break;
            }
            std::string key = rawKey != nullptr ? rawKey : "";
            std::free(rawKey);
            mPath.push_back(Step{0, key});
            std::optional<Value> element;
            ok = value(item, element);
            // Popped before the key is moved away, as the step holds a view of it.
            mPath.pop_back();
            if (ok && element) record.set(std::move(key), std::move(*element));
        }
        // Failure leaves the loop through its condition and not by a return, so the iterator is
        // freed in that case too.
        std::free(iter);
        if (ok) out.emplace(std::move(record));
        return ok;
    }

    // what says why when explained, else it is a kind of node that no value kind stands for.
    bool unsupported(const std::string& what, bool explained = false) {
        // Answers true without filling out; the caller sees the empty element and skips it.
        if (mLenient) return true;
        if (mError != nullptr) {
            *mError = "Property list cannot be read: " + describePlace(mPath) + " holds " + what +
                      (explained ? "" : ", which has no value kind here");
        }
        return false;
    }

    bool mLenient;
    std::string* mError;
    // The steps from the root to the current node; empty at the top level.
    std::vector<Step> mPath;
};

}  // namespace

std::optional<Value> propertyListFromData(std::string_view data, std::string* errorDescription) {
    return detail::parsePropertyList(data, false, errorDescription);
}

namespace detail {

std::optional<Value> parsePropertyList(std::string_view data, bool lenient, std::string* error) {
    // Has to come before plist_from_memory(), which expands shared objects and builds the nested
    // tree. Empty data passes the screen and is refused further down.
    if (std::optional<std::string> problem = screenPropertyList(data)) {
        if (error != nullptr) *error = "Property list cannot be read: " + *problem;
        return std::nullopt;
    }
    plist_t parsed = nullptr;
    // The length parameter has 32 bits, so larger data is not handed over; parsed then stays null,
    // as it does for data libplist rejects.
    if (!data.empty() && data.size() <= std::numeric_limits<std::uint32_t>::max()) {
        plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &parsed);
    }
    Node root(parsed);
    if (!root) {
        if (error != nullptr) *error = "Property list cannot be read: the data is not a well-formed property list";
        return std::nullopt;
    }
    std::optional<Value> out;
    if (!Reader(lenient, error).value(root.get(), out)) return std::nullopt;
    // A lenient read can succeed and still leave out the root, for example a lone boolean. The
    // empty result then comes with an error text.
    if (!out) {
        if (error != nullptr) *error = "Property list cannot be read: its top-level value has no value kind here";
    }
    return out;
}

}  // namespace detail

}  // namespace Foundation
