#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace zentrol {

// The error half of an Expected, so `return Unexpected{error};` reads plainly.
template <class E>
struct Unexpected {
    E error;
};
template <class E>
Unexpected(E) -> Unexpected<E>;

// A value or the error that prevented it; errors stay values, never
// exceptions. Ignoring one is a compile-time warning (an error in CI).
template <class T, class E>
class [[nodiscard]] Expected {
public:
    Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Expected(Unexpected<E> failure) : v_(std::in_place_index<1>, std::move(failure.error)) {}

    bool hasValue() const { return v_.index() == 0; }
    explicit operator bool() const { return hasValue(); }

    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    template <class U>
    T valueOr(U&& fallback) const&
    {
        return hasValue() ? value() : static_cast<T>(std::forward<U>(fallback));
    }

    const E& error() const { return std::get<1>(v_); }

    friend bool operator==(const Expected&, const Expected&) = default;

private:
    std::variant<T, E> v_;
};

// An action that either happened or failed with E.
template <class E>
class [[nodiscard]] Expected<void, E> {
public:
    Expected() = default;
    Expected(Unexpected<E> failure) : error_(std::move(failure.error)) {}

    bool hasValue() const { return !error_.has_value(); }
    explicit operator bool() const { return hasValue(); }

    const E& error() const { return *error_; }

    friend bool operator==(const Expected&, const Expected&) = default;

private:
    std::optional<E> error_;
};

}  // namespace zentrol
