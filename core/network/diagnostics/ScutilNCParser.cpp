#include "core/network/diagnostics/ScutilNCParser.h"

#include "core/common/AsciiText.h"
#include "core/common/UnicodeText.h"
#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {

bool VPNService::isConnected() const { return UnicodeText::lowercased(status) == "connected"; }

std::vector<VPNService> ScutilNCParser::parse(std::string_view text)
{
    std::vector<VPNService> services;
    for (const auto line : ToolOutputLines::split(text)) {
        const size_t open = line.find('(');
        if (open == std::string_view::npos) continue;
        const size_t close = line.find(')', open + 1);
        if (close == std::string_view::npos) continue;
        if (!AsciiText::trimmed(line).starts_with('*')) continue;
        VPNService service;
        service.status = std::string(line.substr(open + 1, close - open - 1));
        const size_t quote = line.find('"');
        if (quote == std::string_view::npos) continue;
        const size_t endQuote = line.find('"', quote + 1);
        if (endQuote == std::string_view::npos) continue;
        service.name = std::string(line.substr(quote + 1, endQuote - quote - 1));
        const size_t bracket = line.rfind('['), endBracket = line.rfind(']');
        if (bracket != std::string_view::npos && endBracket != std::string_view::npos && bracket < endBracket)
            service.type = std::string(line.substr(bracket + 1, endBracket - bracket - 1));
        services.push_back(std::move(service));
    }
    return services;
}

}  // namespace zentrol
