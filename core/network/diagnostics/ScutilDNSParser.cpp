#include "core/network/diagnostics/ScutilDNSParser.h"

#include <algorithm>

#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {
namespace {

void appendOnce(std::vector<std::string>& list, std::string_view value)
{
    if (std::find(list.begin(), list.end(), value) == list.end()) list.emplace_back(value);
}

}  // namespace

DNSConfiguration ScutilDNSParser::parse(std::string_view text)
{
    DNSConfiguration main, scoped, block;
    bool multicast = false, inScoped = false;
    const auto closeBlock = [&] {
        if (!multicast) {
            DNSConfiguration& target = inScoped ? scoped : main;
            for (const auto& s : block.nameservers) appendOnce(target.nameservers, s);
            for (const auto& d : block.searchDomains) appendOnce(target.searchDomains, d);
        }
        block = {};
        multicast = false;
    };

    for (const auto line : ToolOutputLines::splitTrimmed(text)) {
        if (line.starts_with("DNS configuration")) {
            closeBlock();
            inScoped = line.find("scoped") != std::string_view::npos;
        } else if (line.starts_with("resolver #")) {
            closeBlock();
        } else if (line.starts_with("nameserver[") || line.starts_with("search domain[")) {
            std::string_view key, value;
            if (!ToolOutputLines::splitKeyValue(line, key, value)) continue;
            (line.starts_with("nameserver[") ? block.nameservers : block.searchDomains).emplace_back(value);
        } else if (line.starts_with("options")) {
            if (line.find("mdns") != std::string_view::npos) multicast = true;
        }
    }
    closeBlock();
    return main.nameservers.empty() ? scoped : main;
}

}  // namespace zentrol
