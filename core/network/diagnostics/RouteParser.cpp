#include "core/network/diagnostics/RouteParser.h"

#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {

DefaultRoute RouteParser::parse(std::string_view text)
{
    DefaultRoute route;
    for (const auto line : ToolOutputLines::splitTrimmed(text)) {
        std::string_view key, value;
        if (!ToolOutputLines::splitKeyValue(line, key, value)) continue;
        if (key == "gateway") route.gateway = std::string(value);
        else if (key == "interface") route.interface = std::string(value);
    }
    return route;
}

}  // namespace zentrol
