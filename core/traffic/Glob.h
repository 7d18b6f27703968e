#pragma once

#include <string_view>

namespace zentrol {

// The wildcard matcher of user-typed patterns: "*" is any run of characters
// (also none), "?" exactly one; case is ignored; characters are what the
// user sees (grapheme clusters).
struct Glob {
    static bool matches(std::string_view pattern, std::string_view text);
};

}  // namespace zentrol
