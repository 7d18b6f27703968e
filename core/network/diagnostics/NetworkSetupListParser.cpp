#include "core/network/diagnostics/NetworkSetupListParser.h"

#include "core/common/AsciiText.h"
#include "core/common/UnicodeText.h"
#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {

std::vector<HardwarePort> NetworkSetupListParser::parseHardwarePorts(std::string_view text)
{
    std::vector<HardwarePort> ports;
    std::optional<std::string> pending;
    for (const auto line : ToolOutputLines::splitTrimmed(text)) {
        if (line.starts_with("Hardware Port:")) {
            pending = std::string(AsciiText::trimmed(line.substr(14)));
        } else if (line.starts_with("Device:")) {
            if (pending) ports.push_back({*pending, std::string(AsciiText::trimmed(line.substr(7)))});
            pending.reset();
        }
    }
    return ports;
}

std::vector<NetworkServiceOrderEntry> NetworkSetupListParser::parseServiceOrder(std::string_view text)
{
    struct Pending {
        std::string name;
        bool enabled;
    };
    std::vector<NetworkServiceOrderEntry> entries;
    std::optional<Pending> pending;
    for (const auto line : ToolOutputLines::splitTrimmed(text)) {
        if (line.starts_with("(Hardware Port:")) {
            if (!pending) continue;
            std::optional<std::string> device;
            if (const size_t at = line.find("Device:"); at != std::string_view::npos) {
                std::string_view rest = line.substr(at + 7);
                while (!rest.empty() && (rest.front() == ' ' || rest.front() == ')')) rest.remove_prefix(1);
                while (!rest.empty() && (rest.back() == ' ' || rest.back() == ')')) rest.remove_suffix(1);
                if (!rest.empty()) device = std::string(rest);
            }
            entries.push_back({pending->name, device, pending->enabled});
            pending.reset();
        } else if (line.starts_with('(')) {
            const size_t close = line.find(')');
            if (close == std::string_view::npos) continue;
            const std::string_view marker = line.substr(1, close - 1);
            const bool disabled = marker == "*";
            bool digits = !marker.empty();
            for (char c : marker) digits = digits && c >= '0' && c <= '9';
            if (!disabled && !digits) continue;
            pending = Pending{std::string(AsciiText::trimmed(line.substr(close + 1))), !disabled};
        }
    }
    return entries;
}

std::optional<std::string> NetworkSetupListParser::serviceName(std::string_view device,
                                                               const std::vector<NetworkServiceOrderEntry>& entries)
{
    for (const auto& e : entries)
        if (e.enabled && e.device && *e.device == device) return e.service;
    return std::nullopt;
}

}  // namespace zentrol
