#include "core/process/LaunchctlDisabled.h"

#include <optional>

#include "core/common/AsciiText.h"

namespace zentrol {
namespace {

constexpr std::string_view whitespace = " \t\n\r\v\f";

std::string_view trimmed(std::string_view text) { return AsciiText::trimmed(text, whitespace); }

std::optional<bool> disabledState(std::string_view state)
{
    const std::string lowered = AsciiText::lowercased(trimmed(state));
    if (lowered == "disabled" || lowered == "true") return true;
    if (lowered == "enabled" || lowered == "false") return false;
    return std::nullopt;
}

}  // namespace

std::map<std::string, bool> LaunchctlDisabled::parse(std::string_view output)
{
    std::map<std::string, bool> result;
    size_t start = 0;
    while (start < output.size()) {
        const size_t end = output.find_first_of("\r\n", start);
        const std::string_view line = output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? output.size() : end + 1;

        const size_t arrow = line.find("=>");
        if (arrow == std::string_view::npos || line.find("=>", arrow + 2) != std::string_view::npos) continue;
        const std::string_view left = trimmed(line.substr(0, arrow));
        if (left.size() < 2 || left.front() != '"' || left.back() != '"') continue;
        const auto state = disabledState(line.substr(arrow + 2));
        if (!state) continue;
        result.insert_or_assign(std::string(left.substr(1, left.size() - 2)), *state);
    }
    return result;
}

}  // namespace zentrol
