#include "core/process/ProcessCSV.h"

#include <fmt/format.h>

#include "core/common/ZonedCalendar.h"

namespace zentrol {

std::string ProcessCSV::escapeField(std::string_view field)
{
    const bool needsQuotes = field.find_first_of(",\"\n\r") != std::string_view::npos ||
                             (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!needsQuotes) return std::string(field);
    std::string out;
    out.reserve(field.size() + 2);
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string ProcessCSV::neutralizeFormula(std::string_view text)
{
    if (text.empty()) return std::string();
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return "'" + std::string(text);
    default: return std::string(text);
    }
}

std::string ProcessCSV::fileName(Date date, std::string_view timeZoneID)
{
    const auto f = ZonedCalendar(timeZoneID).fields(date).value_or(ZonedCalendar::Fields{});
    return fmt::format("Zentrol Processes {:04d}-{:02d}-{:02d} at {:02d}.{:02d}.{:02d}.csv", f.year, f.month, f.day,
                       f.hour, f.minute, f.second);
}

}  // namespace zentrol
