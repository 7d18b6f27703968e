#include "core/common/UnicodeText.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>

namespace zentrol {
namespace {

bool isASCII(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// UTF-16 for ICU, with a map from every UTF-16 offset (and the end) back to
// the UTF-8 offset it came from.
struct Utf16 {
    std::u16string units;
    std::vector<size_t> utf8Offset;
};

Utf16 toUtf16(std::string_view text)
{
    Utf16 out;
    out.units.reserve(text.size());
    out.utf8Offset.reserve(text.size() + 1);
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 cp = 0;
        U8_NEXT_OR_FFFD(s, i, length, cp);
        UChar units[2];
        int32_t n = 0;
        U16_APPEND_UNSAFE(units, n, cp);
        for (int32_t k = 0; k < n; ++k) {
            out.units.push_back(static_cast<char16_t>(units[k]));
            out.utf8Offset.push_back(static_cast<size_t>(start));
        }
    }
    out.utf8Offset.push_back(text.size());
    return out;
}

std::string toUtf8(const char16_t* units, size_t count)
{
    std::string out;
    out.reserve(count);
    const auto length = static_cast<int32_t>(count);
    int32_t i = 0;
    while (i < length) {
        UChar32 cp = 0;
        U16_NEXT_OR_FFFD(units, i, length, cp);
        char bytes[4];
        int32_t n = 0;
        U8_APPEND_UNSAFE(bytes, n, cp);
        out.append(bytes, static_cast<size_t>(n));
    }
    return out;
}

// Runs an ICU transform that writes UTF-16 into a buffer, growing the buffer
// once when ICU asks for more; the source text comes back on failure.
template <class Transform>
std::string transformed(std::string_view text, size_t capacity, Transform transform)
{
    const Utf16 source = toUtf16(text);
    std::u16string result(capacity + source.units.size(), u'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = transform(reinterpret_cast<const UChar*>(source.units.data()),
                                    static_cast<int32_t>(source.units.size()), reinterpret_cast<UChar*>(result.data()),
                                    static_cast<int32_t>(result.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.assign(static_cast<size_t>(n), u'\0');
            continue;
        }
        if (U_FAILURE(status)) break;
        return toUtf8(result.data(), static_cast<size_t>(n));
    }
    return std::string(text);
}

std::string asciiMapped(std::string_view text, char from, char to)
{
    std::string out(text);
    for (char& c : out)
        if (c >= from && c <= static_cast<char>(from + 25)) c = static_cast<char>(c - from + to);
    return out;
}

}  // namespace

std::string UnicodeText::lowercased(std::string_view text)
{
    if (isASCII(text)) return asciiMapped(text, 'A', 'a');
    return transformed(text, 16, [](const UChar* src, int32_t n, UChar* dest, int32_t capacity, UErrorCode* status) {
        return u_strToLower(dest, capacity, src, n, "", status);
    });
}

std::string UnicodeText::uppercased(std::string_view text)
{
    if (isASCII(text)) return asciiMapped(text, 'a', 'A');
    return transformed(text, 16, [](const UChar* src, int32_t n, UChar* dest, int32_t capacity, UErrorCode* status) {
        return u_strToUpper(dest, capacity, src, n, "", status);
    });
}

bool UnicodeText::isHorizontalSpace(char32_t cp)
{
    return cp == U'\t' || u_charType(static_cast<UChar32>(cp)) == U_SPACE_SEPARATOR;
}

std::string_view UnicodeText::trimmed(std::string_view text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 cp = 0;
        U8_NEXT_OR_FFFD(s, next, length, cp);
        if (!isHorizontalSpace(static_cast<char32_t>(cp))) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 cp = 0;
        U8_PREV_OR_FFFD(s, begin, previous, cp);
        if (!isHorizontalSpace(static_cast<char32_t>(cp))) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

std::vector<std::string_view> UnicodeText::graphemes(std::string_view text)
{
    std::vector<std::string_view> out;
    if (isASCII(text)) {
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
            out.push_back(text.substr(i, crlf ? 2 : 1));
            if (crlf) ++i;
        }
        return out;
    }
    const Utf16 source = toUtf16(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, void (*)(UBreakIterator*)> it(
        ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar*>(source.units.data()),
                  static_cast<int32_t>(source.units.size()), &status),
        ubrk_close);
    if (U_FAILURE(status)) return {text};
    int32_t start = ubrk_first(it.get());
    for (int32_t end = ubrk_next(it.get()); end != UBRK_DONE; start = end, end = ubrk_next(it.get())) {
        const size_t from = source.utf8Offset[static_cast<size_t>(start)];
        const size_t to = source.utf8Offset[static_cast<size_t>(end)];
        out.push_back(text.substr(from, to - from));
    }
    return out;
}

std::string UnicodeText::nfc(std::string_view text)
{
    if (isASCII(text)) return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return std::string(text);
    return transformed(text, text.size() * 2 + 16,
                       [normalizer](const UChar* src, int32_t n, UChar* dest, int32_t capacity, UErrorCode* status) {
                           return unorm2_normalize(normalizer, src, n, dest, capacity, status);
                       });
}

}  // namespace zentrol
