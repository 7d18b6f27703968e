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

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
size_t utf8Length(std::string_view text)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else return 0;
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// U+0080 to U+009F: control characters that some terminals act on.
bool isC1(std::string_view sequence)
{
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

}  // namespace

bool ShellQuote::isPlainText(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isControl(c) && c != '\t' && c != '\n') return false;
        const size_t length = utf8Length(text.substr(i));
        if (length == 0 || isC1(text.substr(i, length))) return false;
        i += length;
    }
    return true;
}

std::string ShellQuote::printfQuoted(std::string_view text)
{
    // Plain runs stay single-quoted; each run of other bytes is printed by
    // printf from octal escapes, which every POSIX shell reads (bash's
    // $'…' is read by sh as a dollar sign and quoted text). A line feed is
    // never printed: a command substitution drops those at its end, so it
    // stays in the quoted runs.
    std::string out, plain, escaped;
    const auto flushPlain = [&] {
        if (!plain.empty()) out += singleQuoted(plain);
        plain.clear();
    };
    const auto flushEscaped = [&] {
        if (!escaped.empty()) out += "\"$(printf '" + escaped + "')\"";
        escaped.clear();
    };
    const auto escape = [&](unsigned char byte) {
        flushPlain();
        escaped.push_back('\\');
        escaped.push_back(static_cast<char>('0' + (byte >> 6)));
        escaped.push_back(static_cast<char>('0' + ((byte >> 3) & 7)));
        escaped.push_back(static_cast<char>('0' + (byte & 7)));
    };
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = utf8Length(text.substr(i));
        if (isC1(text.substr(i, length))) length = 0;  // each byte escaped
        if (length == 0 || (isControl(c) && c != '\n')) {
            escape(c);
            ++i;
            continue;
        }
        flushEscaped();
        plain.append(text.substr(i, length));
        i += length;
    }
    flushPlain();
    flushEscaped();
    return out.empty() ? "''" : out;
}

std::string ShellQuote::word(std::string_view text) { return isPlainText(text) ? singleQuoted(text) : printfQuoted(text); }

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
