#include "platform/tools/LaunchctlStandIn.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {
namespace {

constexpr int usageStatus = 64;

std::optional<bool> disabledState(std::string_view state)
{
    if (state == "enabled" || state == "enabled-runtime" || state == "linked" || state == "linked-runtime")
        return false;
    if (state == "disabled" || state == "masked" || state == "masked-runtime") return true;
    return std::nullopt;
}

// A unit name that can't break out of its quotes or its line.
bool isPlainName(std::string_view name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && c != '"' && c != '\\' && c != 0x7f;
    });
}

std::optional<uint32_t> uidOfDomain(std::string_view domain)
{
    for (const std::string_view prefix : {"gui/", "user/"}) {
        if (!domain.starts_with(prefix)) continue;
        const std::string_view digits = domain.substr(prefix.size());
        uint32_t uid = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), uid);
        if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) return uid;
    }
    return std::nullopt;
}

}  // namespace

std::map<std::string, bool> LaunchctlStandIn::parseUnitFiles(std::string_view listing)
{
    std::map<std::string, bool> out;
    for (const auto line : ToolOutputLines::split(listing)) {
        const auto f = ToolOutputLines::fields(line);
        if (f.size() < 2 || !isPlainName(f[0])) continue;
        if (const auto disabled = disabledState(f[1])) out.insert_or_assign(std::string(f[0]), *disabled);
    }
    return out;
}

std::string LaunchctlStandIn::renderDisabled(const std::map<std::string, bool>& overrides)
{
    std::string out = "disabled services = {\n";
    for (const auto& [label, disabled] : overrides)
        out += "\t\"" + label + "\" => " + (disabled ? "disabled" : "enabled") + "\n";
    out += "}\n";
    return out;
}

StandInOutput LaunchctlStandIn::run(const std::vector<std::string>& arguments, const Context& context)
{
    if (arguments.size() != 2 || arguments[0] != "print-disabled")
        return StandInOutput::failure("Usage: launchctl print-disabled <domain-target>\n", usageStatus);
    std::vector<std::string> systemctl{"list-unit-files", "--type=service", "--no-legend", "--no-pager"};
    if (arguments[1] != "system") {
        const auto uid = uidOfDomain(arguments[1]);
        if (!uid) return StandInOutput::failure("Unrecognized target specifier.\n", usageStatus);
        // Only the caller's own service manager answers without privileges.
        if (*uid != context.uid) return StandInOutput::failure("Could not find domain for user.\n", 113);
        systemctl.insert(systemctl.begin(), "--user");
    }
    if (!context.runner) return StandInOutput::failure("No service manager.\n", 1);
    ToolRequest request{"systemctl", systemctl};
    // systemctl alone can take most of a second on a quiet machine; leave it
    // nearly all of the 3 s the caller waits for our output.
    request.timeoutSeconds = 2.8;
    const auto result = context.runner->run(request);
    if (!result.succeeded()) return StandInOutput::failure(result.failureSentence("systemctl") + "\n", 1);
    return {renderDisabled(parseUnitFiles(result.standardOutput)), {}, 0};
}

}  // namespace zentrol
