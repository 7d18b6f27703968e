#pragma once

#include <optional>
#include <string_view>

namespace zentrol {

// Enumerations with string raw values specialise EnumCases with `all` (every
// case in declaration order) and declare `rawValue(E)` next to the enum.
template <class E>
struct EnumCases;

template <class E>
std::optional<E> fromRawValue(std::string_view raw)
{
    for (E e : EnumCases<E>::all)
        if (rawValue(e) == raw) return e;
    return std::nullopt;
}

}  // namespace zentrol
