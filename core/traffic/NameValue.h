#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace zentrol {

// One pair of a query string, a form or a cookie; an absent value is "".
struct NameValue {
    std::string name;
    std::string value;

    friend bool operator==(const NameValue&, const NameValue&) = default;
};

}  // namespace zentrol

template <>
struct std::hash<zentrol::NameValue> {
    size_t operator()(const zentrol::NameValue& pair) const noexcept
    {
        const size_t a = std::hash<std::string>{}(pair.name);
        return a ^ (std::hash<std::string>{}(pair.value) + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};
