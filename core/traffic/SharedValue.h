#pragma once

#include <memory>
#include <utility>

namespace zentrol {

// An immutable value that copies share: copying it costs a count, not a
// deep copy. A change goes through edit(), which first gives this copy a
// value of its own while another copy still holds the shared one.
template <class T>
class SharedValue {
public:
    SharedValue() = default;
    SharedValue(const T& value) : value_(std::make_shared<T>(value)) {}
    SharedValue(T&& value) : value_(std::make_shared<T>(std::move(value))) {}

    const T& get() const { return value_ ? *value_ : empty(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    operator const T&() const { return get(); }

    T& edit()
    {
        if (!value_ || value_.use_count() > 1) value_ = std::make_shared<T>(get());
        // Only this copy holds the value now.
        return *value_;
    }

    friend bool operator==(const SharedValue& a, const SharedValue& b)
    {
        return a.value_ == b.value_ || a.get() == b.get();
    }
    friend bool operator==(const SharedValue& a, const T& b) { return a.get() == b; }

private:
    static const T& empty()
    {
        static const T value{};
        return value;
    }
    // Not const inside, so that edit() may change a value it holds alone;
    // every other way out hands it out const.
    std::shared_ptr<T> value_;
};

}  // namespace zentrol
