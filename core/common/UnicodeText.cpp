#include "core/common/UnicodeText.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include "core/common/Utf8.h"

namespace zentrol {
namespace {

icu::UnicodeString fromUTF8(std::string_view text)
{
    // ICU replaces malformed sequences with U+FFFD.
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// One grapheme iterator per thread: making one costs far more than using it.
icu::BreakIterator* graphemeIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(it) : nullptr;
    }();
    return iterator.get();
}

}  // namespace

std::string UnicodeText::nfc(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString source = fromUTF8(text);
    if (U_FAILURE(status)) return toUTF8(source);
    const icu::UnicodeString result = normalizer->normalize(source, status);
    return U_FAILURE(status) ? toUTF8(source) : toUTF8(result);
}

std::string UnicodeText::folded(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString source = fromUTF8(text);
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

int UnicodeText::localizedCaseInsensitiveCompare(std::string_view a, std::string_view b)
{
    // A collator is costly to make and not to be shared between threads.
    thread_local const std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        // The C locale maps to en_US_POSIX, whose order is the code points'
        // (every capital before every small letter); the root order stands
        // in for "no particular language" instead.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        made->setStrength(icu::Collator::SECONDARY);
        return made;
    }();
    UErrorCode status = U_ZERO_ERROR;
    if (collator) {
        const UCollationResult result =
            collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                  icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_SUCCESS(status)) return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
    const std::string fa = folded(a), fb = folded(b);
    return fa < fb ? -1 : fa > fb ? 1 : 0;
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

}  // namespace zentrol
