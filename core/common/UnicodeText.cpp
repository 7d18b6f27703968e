#include "core/common/UnicodeText.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <vector>
#include <unicode/utf16.h>
#include <unicode/ustring.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "core/common/ByteWords.h"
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

bool isASCII(std::string_view text) { return UnicodeText::isAscii(text); }

// A code point that is a whole grapheme wherever it stands: one that joins
// nothing before or after it (no mark, joiner, prepended or paired letter),
// as in the Latin letters and the punctuation, arrows and symbols a report
// draws (·, –, ↑). Text made only of these splits without ICU, whose
// first use costs more than a short command's whole report.
bool standsAlone(char32_t c)
{
    if (c < 0x80) return true;
    if (c < 0x300) return true;  // Latin-1 and Latin Extended, IPA, spacing modifiers
    if (c >= 0x2000 && c < 0x2C00)
        return c != 0x200C && c != 0x200D && !(c >= 0x20D0 && c < 0x2100);  // joiners, marks for symbols
    return false;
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

icu::BreakIterator* graphemeIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    return iterator.get();
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// A to Z lowered in ASCII text, eight bytes at a time for every host and
// field name: a letter's high-bit mark shifted to 0x20 lowers it.
void lowerASCII(std::string& text)
{
    if (text.size() < 8) {
        for (char& c : text) c = asciiLower(c);
        return;
    }
    const auto lowerWord = [&](size_t at) {
        uint64_t word = ByteWords::wordAt(text, at);
        const uint64_t upper = ByteWords::upperCaseLetters(word);
        if (upper == 0) return;
        word |= upper >> 2;
        std::memcpy(text.data() + at, &word, 8);
    };
    for (size_t i = 0; i + 8 <= text.size(); i += 8) lowerWord(i);
    // The last eight bytes cover the rest; lowering one twice changes nothing.
    lowerWord(text.size() - 8);
}

UChar32 firstScalar(std::string_view text)
{
    if (text.empty()) return U_SENTINEL;
    int32_t i = 0;
    UChar32 c = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    U8_NEXT_OR_FFFD(bytes, i, static_cast<int32_t>(text.size()), c);
    return c;
}

const icu::Normalizer2* nfdInstance()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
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
    if (isAscii(text)) return lowercased(text);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::Normalizer2* decompose = nfdInstance();
    UErrorCode status = U_ZERO_ERROR;
    if (decompose != nullptr) s = decompose->normalize(s, status);
    s.foldCase(U_FOLD_CASE_DEFAULT);
    // Folding can produce new combining marks (İ gives i and a dot above).
    if (decompose != nullptr && U_SUCCESS(status)) s = decompose->normalize(s, status);
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
        i += U16_LENGTH(c);
    }
    return toUTF8(stripped);
}

bool UnicodeText::caseInsensitiveEquals(std::string_view a, std::string_view b)
{
    if (a == b) return true;
    icu::UnicodeString ua = unicode(a), ub = unicode(b);
    return ua.foldCase() == ub.foldCase();
}

bool UnicodeText::containsFolded(std::string_view text, std::string_view foldedNeedle)
{
    if (foldedNeedle.empty()) return false;
    if (isAscii(text)) {
        if (!isAscii(foldedNeedle) || foldedNeedle.size() > text.size()) return false;
        // The needle is lower-case already; only the text needs lowering.
        const char first = foldedNeedle.front();
        const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 'a' + 'A') : first;
        const size_t last = text.size() - foldedNeedle.size();
        for (size_t i = 0; i <= last; ++i) {
            if (text[i] != first && text[i] != firstUpper) continue;
            size_t k = 1;
            while (k < foldedNeedle.size() && asciiLower(text[i + k]) == foldedNeedle[k]) ++k;
            if (k == foldedNeedle.size()) return true;
        }
        return false;
    }
    return folded(text).find(foldedNeedle) != std::string::npos;
}

bool UnicodeText::contains(std::string_view text, std::string_view needle)
{
    return containsFolded(text, folded(needle));
}

bool UnicodeText::isAscii(std::string_view text)
{
    // Eight bytes at a time: this runs on every name and path of every refresh.
    if (text.size() < 8) {
        for (const char c : text)
            if (static_cast<unsigned char>(c) >= 0x80) return false;
        return true;
    }
    return !ByteWords::anyWord(text, [](uint64_t word) { return (word & ByteWords::highs) != 0; });
}

bool UnicodeText::isWhitespace(std::string_view grapheme)
{
    const UChar32 c = firstScalar(grapheme);
    return c != U_SENTINEL && u_isUWhiteSpace(c);
}

bool UnicodeText::isLetter(std::string_view grapheme)
{
    const UChar32 c = firstScalar(grapheme);
    return c != U_SENTINEL && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool UnicodeText::isLetterOrNumber(std::string_view grapheme)
{
    const UChar32 c = firstScalar(grapheme);
    return c != U_SENTINEL && (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || isNumeric(static_cast<char32_t>(c)));
}

bool UnicodeText::isAllLetters(std::string_view text)
{
    if (text.empty()) return false;
    if (isAscii(text))
        return std::all_of(text.begin(), text.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
    const auto clusters = graphemes(text);
    return std::all_of(clusters.begin(), clusters.end(), [](std::string_view g) { return isLetter(g); });
}

std::string UnicodeText::lowercased(std::string_view text)
{
    if (isASCII(text)) {
        std::string out(text);
        lowerASCII(out);
        return out;
    }
    icu::UnicodeString u = unicode(text);
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

std::string UnicodeText::characterPrefix(std::string_view text, size_t maxCharacters, size_t maxBytes)
{
    const std::string valid = Utf8::isValid(text) ? std::string(text) : Utf8::sanitized(text);
    if (valid.size() <= maxBytes && valid.size() <= maxCharacters) return valid;  // never more characters than bytes

    icu::BreakIterator* it = graphemeIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, valid.data(), static_cast<int64_t>(valid.size()), &status);
    size_t taken = 0;
    if (!it || U_FAILURE(status)) {
        // Without ICU's data fall back to whole code points.
        size_t count = 0;
        for (size_t i = 0; i < valid.size() && count < maxCharacters;) {
            size_t next = i + 1;
            while (next < valid.size() && (static_cast<unsigned char>(valid[next]) & 0xC0) == 0x80) ++next;
            if (next > maxBytes) break;
            taken = next;
            i = next;
            ++count;
        }
    } else {
        it->setText(ut, status);
        // On UTF-8 text the boundaries are byte offsets.
        size_t count = 0;
        for (int32_t next = it->next(); next != icu::BreakIterator::DONE && count < maxCharacters; next = it->next()) {
            if (static_cast<size_t>(next) > maxBytes) break;
            taken = static_cast<size_t>(next);
            ++count;
        }
    }
    utext_close(ut);
    return valid.substr(0, taken);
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
    // Text that starts and ends with an ASCII byte that is no space or tab
    // keeps every byte: nearly every field value and host.
    if (text.empty()) return text;
    const auto front = static_cast<unsigned char>(text.front());
    const auto back = static_cast<unsigned char>(text.back());
    if (front < 0x80 && front != ' ' && front != '\t' && back < 0x80 && back != ' ' && back != '\t') return text;
    return trimmed(text, Trim::spacesAndTabs);
}

std::string_view UnicodeText::trimmed(std::string_view text, Trim what)
{
    const auto drops = [what](UChar32 c) {
        if (c == '\t' || u_charType(c) == U_SPACE_SEPARATOR) return true;
        if (what == Trim::spacesAndTabs) return false;
        return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    };
    // An ASCII byte is its own code point: no decoding or lookup for it.
    const auto dropsASCII = [what](unsigned char c) {
        return c == '\t' || c == ' ' || (what != Trim::spacesAndTabs && c >= 0x0A && c <= 0x0D);
    };
    int32_t start = 0;
    const auto size = static_cast<int32_t>(text.size());
    while (start < size) {
        const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(start)]);
        if (byte < 0x80) {
            if (!dropsASCII(byte)) break;
            ++start;
            continue;
        }
        int32_t i = start;
        if (!drops(static_cast<UChar32>(next(text, i)))) break;
        start = i;
    }
    int32_t end = size;
    while (end > start) {
        const auto byte = static_cast<unsigned char>(text[static_cast<size_t>(end - 1)]);
        if (byte < 0x80) {
            if (!dropsASCII(byte)) break;
            --end;
            continue;
        }
        int32_t i = end;
        UChar32 c;
        U8_PREV(text.data(), start, i, c);
        if (!drops(c < 0 ? 0xFFFD : c)) break;
        end = i;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string UnicodeText::uppercased(std::string_view text)
{
    if (isASCII(text)) return asciiMapped(text, 'a', 'A');
    return transformed(text, 16, [](const UChar* src, int32_t n, UChar* dest, int32_t capacity, UErrorCode* status) {
        return u_strToUpper(dest, capacity, src, n, "", status);
    });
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
    {
        std::vector<size_t> starts;
        bool alone = true;
        for (int32_t i = 0; alone && i < static_cast<int32_t>(text.size());) {
            starts.push_back(static_cast<size_t>(i));
            UChar32 c;
            U8_NEXT(text.data(), i, static_cast<int32_t>(text.size()), c);
            alone = c >= 0 && standsAlone(static_cast<char32_t>(c));
        }
        if (alone) {
            starts.push_back(text.size());
            out.reserve(starts.size());
            for (size_t k = 0; k + 1 < starts.size(); ++k) {
                const size_t from = starts[k];
                const bool crlf = text[from] == '\r' && k + 2 < starts.size() && text[starts[k + 1]] == '\n';
                if (crlf) ++k;
                out.push_back(text.substr(from, starts[k + 1] - from));
            }
            return out;
        }
    }
    const Utf16 source = toUtf16(text);
    // Building an iterator costs far more than splitting one name: reuse
    // this thread's.
    icu::BreakIterator* it = graphemeIterator();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, UText* (*)(UText*)> ut(
        utext_openUChars(nullptr, reinterpret_cast<const UChar*>(source.units.data()),
                         static_cast<int64_t>(source.units.size()), &status),
        utext_close);
    if (it == nullptr || U_FAILURE(status)) return {text};
    it->setText(ut.get(), status);
    if (U_FAILURE(status)) return {text};
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        const size_t from = source.utf8Offset[static_cast<size_t>(start)];
        const size_t to = source.utf8Offset[static_cast<size_t>(end)];
        out.push_back(text.substr(from, to - from));
    }
    return out;
}

}  // namespace zentrol
