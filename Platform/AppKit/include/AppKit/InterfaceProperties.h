// What an interface description may set on an object: each class's table of properties.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Foundation {
class Object;
}

namespace AppKit {

/// A property's value as a description gives it. Asking for a kind the value does not hold, or
/// reject(), fails the load with an error that names the object and the property.
class PropertyValue {
public:
    virtual bool boolean() const = 0;
    virtual double number() const = 0;
    virtual std::int32_t integer() const = 0;
    /// A literal string: an identifier, or the name of one of a property's choices.
    virtual std::string string() const = 0;
    /// A text the user sees: a literal, or {"localized": KEY} looked up.
    virtual std::string text() const = 0;
    /// Fails the load for a value of the right kind that the property does not take; requirement
    /// says what it takes ("must be 0 or 1").
    [[noreturn]] virtual void reject(std::string_view requirement) const = 0;

protected:
    ~PropertyValue() = default;
};

/// The properties a class takes and how each is applied; a class's table extends its base class's.
class PropertyTable {
public:
    /// Applies value to object, which is of the class whose table holds the entry (or derives from it).
    using Apply = void (*)(Foundation::Object& object, const PropertyValue& value);
    struct Entry {
        std::string_view name;
        Apply apply;
    };

    PropertyTable(const PropertyTable* inherited, std::initializer_list<Entry> own);
    /// The entry called name, the class's own before its base classes'; none when there is no such property.
    const Entry* find(std::string_view name) const;

private:
    const PropertyTable* mInherited;
    std::vector<Entry> mOwn;
};

}  // namespace AppKit
