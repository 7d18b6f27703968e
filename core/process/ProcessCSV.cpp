#include "core/process/ProcessCSV.h"

namespace zentrol {

std::string ProcessCSV::neutralizeFormula(std::string_view text)
{
    if (text.empty()) return {};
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

std::string ProcessCSV::escapeField(std::string_view field)
{
    const bool quote = field.find_first_of(",\"\n\r") != std::string_view::npos ||
                       (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quote) return std::string(field);
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

}  // namespace zentrol
