#include "core/process/ShellQuote.h"

#include <unicode/uchar.h>

#include "core/common/Utf8.h"
#include "core/process/SecretRedactor.h"

namespace zentrol {
namespace {

constexpr std::string_view safeCharacters = "-_./=:,@%+";

bool isSafe(char32_t c)
{
    if (c < 0x80 && safeCharacters.find(static_cast<char>(c)) != std::string_view::npos) return true;
    constexpr uint32_t alphanumerics = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & alphanumerics) != 0;
}

}  // namespace

bool ShellQuote::needsQuoting(std::string_view text)
{
    for (char32_t c : Utf8::decode(text))
        if (!isSafe(c)) return true;
    return false;
}

std::string ShellQuote::quote(std::string_view text)
{
    if (!text.empty() && !needsQuoting(text)) return std::string(text);
    return singleQuoted(text);
}

std::string ShellQuote::singleQuoted(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
    }
    out.push_back('\'');
    return out;
}

std::string ShellQuote::commandLine(const std::vector<std::string>& arguments)
{
    std::string line;
    const auto redacted = SecretRedactor::redactArguments(arguments);
    for (size_t i = 0; i < redacted.size(); ++i) {
        if (i > 0) line.push_back(' ');
        line += quote(redacted[i]);
    }
    return line;
}

}  // namespace zentrol
