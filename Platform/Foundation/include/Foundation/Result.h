// Result: a value, or the error that kept it from being made.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace Foundation {

/// Why an operation failed: one line fit to show a user, "<what>: <reason>".
struct Error {
    std::string message;
};

/// A value of T, or an E saying why there is none. Test it before taking the value; value() and
/// error() on the wrong side are a programming error (std::bad_variant_access).
template <class T, class E = Error>
class [[nodiscard]] Result {
    static_assert(!std::is_same_v<T, E>, "a result's value and error need types of their own");

public:
    Result(T value) : mValue(std::in_place_index<0>, std::move(value)) {}
    Result(E error) : mValue(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return mValue.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(mValue); }
    const T& value() const& { return std::get<0>(mValue); }
    T&& value() && { return std::get<0>(std::move(mValue)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    /// The value, or fallback when there is none: for a caller to whom the reason does not matter.
    template <class U>
    T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    /// Only when the result holds no value.
    const E& error() const { return std::get<1>(mValue); }

private:
    std::variant<T, E> mValue;
};

/// The result of an operation that makes nothing but can fail.
template <class E>
class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E error) : mError(std::move(error)) {}

    bool ok() const { return !mError.has_value(); }
    explicit operator bool() const { return ok(); }
    /// Only when the operation failed (std::bad_optional_access otherwise).
    const E& error() const { return mError.value(); }

private:
    std::optional<E> mError;
};

/// The result of a step that failed with message, for functions that return Result<T>.
inline Error failure(std::string message) { return Error{std::move(message)}; }

}  // namespace Foundation
