#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// The link a tap on the widget opens: the Overview, with the tapped tile
// named (the app opens the Overview either way).
struct ZentrolWidgetLink {
    static std::string url(std::optional<std::string_view> tile);
};

}  // namespace zentrol
