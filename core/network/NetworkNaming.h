#pragma once

#include <string>
#include <string_view>

namespace zentrol {

struct NetworkNaming {
    // The site a host belongs to: its last two labels, or three under a
    // two-label public suffix such as "co.uk"; addresses come back as they are.
    static std::string siteKey(std::string_view host);
};

}  // namespace zentrol
