#include "core/common/Utf8.h"

#include <cstdint>
#include <cstring>

namespace zentrol {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Decodes one code point at `i`; on a malformed sequence returns U+FFFD and
// advances past the maximal invalid subpart (the Unicode recommendation).
char32_t next(std::string_view s, size_t& i, bool& ok)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    ok = true;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int length = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++i;
        ok = false;
        return replacement;
    }
    size_t k = i + 1;
    for (int n = 1; n < length; ++n, ++k) {
        if (k >= s.size()) {
            i = k;
            ok = false;
            return replacement;
        }
        const unsigned char b = byte(k);
        const unsigned char low = n == 1 ? lo : 0x80;
        const unsigned char high = n == 1 ? hi : 0xBF;
        if (b < low || b > high) {
            i = k;
            ok = false;
            return replacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i = k;
    return cp;
}

}  // namespace

void Utf8::appendCodePoint(std::string& out, char32_t cp)
{
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = replacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool Utf8::isValid(std::string_view bytes)
{
    // Plain ASCII, the usual case, is checked eight bytes at a time.
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & 0x8080808080808080u) break;
    }
    bool ok = true;
    while (i < bytes.size()) {
        next(bytes, i, ok);
        if (!ok) return false;
    }
    return true;
}

std::string Utf8::sanitized(std::string_view bytes)
{
    if (isValid(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    size_t i = 0;
    bool ok = true;
    while (i < bytes.size()) {
        const size_t start = i;
        const char32_t cp = next(bytes, i, ok);
        if (ok)
            out.append(bytes.substr(start, i - start));
        else
            appendCodePoint(out, cp);
    }
    return out;
}

std::vector<char32_t> Utf8::decode(std::string_view bytes)
{
    std::vector<char32_t> out;
    out.reserve(bytes.size());
    size_t i = 0;
    bool ok = true;
    while (i < bytes.size()) out.push_back(next(bytes, i, ok));
    return out;
}

}  // namespace zentrol
