#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

struct DefaultRoute {
    std::optional<std::string> gateway;
    std::optional<std::string> interface;

    friend bool operator==(const DefaultRoute&, const DefaultRoute&) = default;
};

// `route -n get default`.
struct RouteParser {
    static DefaultRoute parse(std::string_view text);
};

}  // namespace zentrol
