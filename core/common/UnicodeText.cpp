#include "core/common/UnicodeText.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "core/common/Utf8.h"

namespace zentrol {
namespace {

// The code point at `i` (U+FFFD for a malformed sequence), advancing `i`.
char32_t next(std::string_view s, int32_t& i)
{
    UChar32 c;
    U8_NEXT(s.data(), i, static_cast<int32_t>(s.size()), c);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

bool isASCII(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

icu::UnicodeString unicode(std::string_view text)
{
    const std::string clean = Utf8::sanitized(text);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(clean.data(), static_cast<int32_t>(clean.size())));
}

std::string toUTF8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string UnicodeText::nfc(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString source = unicode(text);
    if (U_FAILURE(status)) return toUTF8(source);
    const icu::UnicodeString result = normalizer->normalize(source, status);
    return U_FAILURE(status) ? toUTF8(source) : toUTF8(result);
}

std::string UnicodeText::folded(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString source = unicode(text);
    if (U_FAILURE(status)) return toUTF8(source.foldCase());
    const icu::UnicodeString decomposed = nfd->normalize(source, status);
    if (U_FAILURE(status)) return toUTF8(source.foldCase());
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    return toUTF8(bare.foldCase());
}

bool UnicodeText::containsFolded(std::string_view text, std::string_view needle)
{
    return folded(text).find(folded(needle)) != std::string::npos;
}

std::string UnicodeText::lowercased(std::string_view text)
{
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString u = unicode(text);
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string UnicodeText::prefixCharacters(std::string_view text, size_t count)
{
    if (isASCII(text) && text.find('\r') == std::string_view::npos)
        return std::string(text.substr(0, std::min(count, text.size())));
    const icu::UnicodeString u = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return Utf8::sanitized(text);
    it->setText(u);
    int32_t end = it->first();
    for (size_t i = 0; i < count; ++i) {
        const int32_t next = it->next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    std::string out;
    u.tempSubString(0, end).toUTF8String(out);
    return out;
}

bool UnicodeText::isNumeric(char32_t c)
{
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool UnicodeText::isHorizontalSpace(char32_t c)
{
    return c == '\t' || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool UnicodeText::isAllNumeric(std::string_view text)
{
    if (text.empty()) return false;
    for (int32_t i = 0; i < static_cast<int32_t>(text.size());)
        if (!isNumeric(next(text, i))) return false;
    return true;
}

std::string_view UnicodeText::trimmingHorizontalSpace(std::string_view text)
{
    int32_t start = 0;
    const auto size = static_cast<int32_t>(text.size());
    while (start < size) {
        int32_t i = start;
        if (!isHorizontalSpace(next(text, i))) break;
        start = i;
    }
    int32_t end = size;
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        U8_PREV(text.data(), start, i, c);
        if (!isHorizontalSpace(c < 0 ? 0xFFFD : static_cast<char32_t>(c))) break;
        end = i;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

}  // namespace zentrol
