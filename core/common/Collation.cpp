#include "core/common/Collation.h"

#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/common/Utf8.h"

namespace zentrol {
namespace {

icu::UnicodeString unicode(std::string_view text)
{
    const std::string clean = Utf8::sanitized(text);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(clean.data(), static_cast<int32_t>(clean.size())));
}

// Collators are created once per thread: creation is slow, and a collator
// must not be shared between threads without cloning.
const icu::Collator* collator(icu::Collator::ECollationStrength strength, bool numeric)
{
    struct Cache {
        std::unique_ptr<icu::Collator> items[2][2];
    };
    thread_local Cache cache;
    auto& slot = cache.items[strength == icu::Collator::SECONDARY ? 0 : 1][numeric ? 1 : 0];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        // LANG=C maps to en_US_POSIX, whose collation is byte order: names
        // would sort by case. The root collation is what such a user expects.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getName()) == "en_US_POSIX") locale = icu::Locale::getRoot();
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made) {
            status = U_ZERO_ERROR;
            made.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        }
        if (!made) return nullptr;
        made->setStrength(strength);
        status = U_ZERO_ERROR;
        made->setAttribute(UCOL_NUMERIC_COLLATION, numeric ? UCOL_ON : UCOL_OFF, status);
        slot = std::move(made);
    }
    return slot.get();
}

int compareWith(const icu::Collator* c, const icu::UnicodeString& a, const icu::UnicodeString& b)
{
    if (!c) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = c->compare(a, b, status);
    if (U_FAILURE(status)) return 0;
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

int codePointCompare(std::string_view a, std::string_view b)
{
    // UTF-8 byte order is code-point order.
    const int r = a.compare(b);
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

}  // namespace

int Collation::localizedStandardCompare(std::string_view a, std::string_view b)
{
    const auto ua = unicode(a), ub = unicode(b);
    if (int r = compareWith(collator(icu::Collator::SECONDARY, true), ua, ub)) return r;
    if (int r = compareWith(collator(icu::Collator::TERTIARY, true), ua, ub)) return r;
    return codePointCompare(a, b);
}

int Collation::localizedCaseInsensitiveCompare(std::string_view a, std::string_view b)
{
    return compareWith(collator(icu::Collator::SECONDARY, false), unicode(a), unicode(b));
}

}  // namespace zentrol
