#pragma once

#include <string>
#include <string_view>

namespace zentrol {

// RFC 4648 Base64, standard alphabet, "=" padded, no line breaks.
struct Base64 {
    static std::string encoded(std::string_view bytes);
};

}  // namespace zentrol
