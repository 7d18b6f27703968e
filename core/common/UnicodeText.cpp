#include "core/common/UnicodeText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "core/common/Utf8.h"

namespace zentrol {
namespace {

std::string valid(std::string_view text) { return Utf8::isValid(text) ? std::string(text) : Utf8::sanitized(text); }

bool isTrimmed(UChar32 c, UnicodeText::Trim what)
{
    if (c == '\t' || u_charType(c) == U_SPACE_SEPARATOR) return true;
    if (what == UnicodeText::Trim::spacesAndTabs) return false;
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

icu::BreakIterator* characterIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return iterator.get();
}

// Calls `boundary(offset)` for each character end, in order, until it returns false.
template <class F>
void forEachCharacterEnd(const std::string& text, F boundary)
{
    icu::BreakIterator* it = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = it ? utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status) : nullptr;
    if (!it || !ut || U_FAILURE(status)) {
        utext_close(ut);
        // Without ICU's data, count code points.
        int32_t i = 0;
        const auto length = static_cast<int32_t>(text.size());
        while (i < length) {
            UChar32 c;
            U8_NEXT(text.data(), i, length, c);
            if (!boundary(static_cast<size_t>(i))) return;
        }
        return;
    }
    it->setText(ut, status);
    for (int32_t next = it->next(); next != icu::BreakIterator::DONE; next = it->next())
        if (!boundary(static_cast<size_t>(next))) break;
    utext_close(ut);
}

}  // namespace

std::string UnicodeText::trimmed(std::string_view input, Trim what)
{
    const std::string text = valid(input);
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(text.data(), next, length, c);
        if (!isTrimmed(c, what)) break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(text.data(), 0, previous, c);
        if (!isTrimmed(c, what)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

std::string UnicodeText::lowercased(std::string_view input)
{
    const std::string text = valid(input);
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
    return out;
}

size_t UnicodeText::characterCount(std::string_view input)
{
    size_t count = 0;
    forEachCharacterEnd(valid(input), [&](size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string UnicodeText::prefix(std::string_view input, size_t count)
{
    std::string text = valid(input);
    if (count == 0) return {};
    size_t taken = 0, end = text.size();
    forEachCharacterEnd(text, [&](size_t offset) {
        if (++taken < count) return true;
        end = offset;
        return false;
    });
    text.resize(end);
    return text;
}

}  // namespace zentrol
