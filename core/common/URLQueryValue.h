#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// A query item's name or value as a URL carries it: everything but letters,
// digits and "-._~!$'()*+,;:@/?" percent-encoded, so "&", "=" and "#" never
// end the item early.
struct URLQueryValue {
    static std::string encoded(std::string_view text);
};

}  // namespace zentrol
