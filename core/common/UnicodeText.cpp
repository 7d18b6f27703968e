#include "core/common/UnicodeText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>


namespace zentrol {
namespace {

icu::UnicodeString unicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Collators are not shared between threads; each thread builds its own once.
const icu::Collator* caseInsensitiveCollator()
{
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // Without a language (LANG=C) ICU picks en_US_POSIX, which collates
        // in code-point order; people expect the language-neutral order then.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) made.reset();
        if (made) made->setStrength(icu::Collator::SECONDARY);
        return made;
    }();
    return collator.get();
}

// White space and line breaks, U+0085 and U+2028 included.
bool isTrimmed(UChar32 c) { return u_isUWhiteSpace(c); }

}  // namespace

bool UnicodeText::caseInsensitiveEquals(std::string_view a, std::string_view b)
{
    return unicode(a).caseCompare(unicode(b), U_FOLD_CASE_DEFAULT) == 0;
}

std::string UnicodeText::lowercased(std::string_view text)
{
    icu::UnicodeString s = unicode(text);
    s.toLower(icu::Locale::getRoot());
    return utf8(s);
}

int UnicodeText::localizedCaseInsensitiveCompare(std::string_view a, std::string_view b)
{
    const icu::UnicodeString x = unicode(a), y = unicode(b);
    if (const icu::Collator* collator = caseInsensitiveCollator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult result = collator->compare(x, y, status);
        if (U_SUCCESS(status)) return result;
    }
    return x.caseCompare(y, U_FOLD_CASE_DEFAULT);
}

std::string UnicodeText::caseAndDiacriticFolded(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed = unicode(text);
    if (U_SUCCESS(status)) decomposed = nfd->normalize(decomposed, status);
    if (U_FAILURE(status)) decomposed = unicode(text);
    icu::UnicodeString kept;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        i += U16_LENGTH(c);
    }
    kept.foldCase(U_FOLD_CASE_DEFAULT);
    return utf8(kept);
}

std::string UnicodeText::trimmed(std::string_view text)
{
    const icu::UnicodeString s = unicode(text);
    int32_t start = 0, end = s.length();
    while (start < end && isTrimmed(s.char32At(start))) start = s.moveIndex32(start, 1);
    while (end > start) {
        const int32_t previous = s.moveIndex32(end, -1);
        if (!isTrimmed(s.char32At(previous))) break;
        end = previous;
    }
    return utf8(icu::UnicodeString(s, start, end - start));
}

std::string UnicodeText::prefixCharacters(std::string_view text, size_t count)
{
    const icu::UnicodeString s = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) return utf8(s);
    characters->setText(s);
    int32_t end = characters->first();
    for (size_t n = 0; n < count; ++n) {
        const int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) return utf8(s);
        end = next;
    }
    return utf8(icu::UnicodeString(s, 0, end));
}

}  // namespace zentrol
