#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include "core/common/Expected.h"
#include "core/traffic/JSONValue.h"

namespace zentrol {

// Parses one JSON document from bytes. Errors carry the byte offset where
// parsing stopped (counted after a leading byte-order mark); nesting deeper
// than `maxDepth` containers is refused before it can exhaust the stack.
struct JSONParser {
    static constexpr int maxDepth = 256;

    struct Failure {
        enum class Kind { invalid, tooDeep };
        Kind kind = Kind::invalid;
        int64_t at = 0;  // byte offset, for `invalid`

        static Failure invalid(int64_t at) { return {Kind::invalid, at}; }
        static Failure tooDeep() { return {Kind::tooDeep, 0}; }
        // "invalid(at: 8)" or "tooDeep".
        std::string description() const;
        friend bool operator==(const Failure&, const Failure&) = default;
    };

    using Result = Expected<JSONValue, Failure>;

    static Result parse(std::string_view bytes);
};

}  // namespace zentrol
