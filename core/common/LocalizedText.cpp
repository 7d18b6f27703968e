#include "core/common/LocalizedText.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

#include "core/common/AsciiCase.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

icu::UnicodeString unicode(std::string_view utf8)
{
    const std::string valid = Utf8::isValid(utf8) ? std::string(utf8) : Utf8::sanitized(utf8);
    return icu::UnicodeString::fromUTF8(icu::StringPiece(valid.data(), static_cast<int32_t>(valid.size())));
}

// One collator per thread: numeric ordering, case ignored, accents kept. The
// root order, not the process locale's: under LANG=C that is the POSIX
// order, where "Zed" sorts before "apple".
const icu::Collator* standardCollator()
{
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !c) return std::unique_ptr<icu::Collator>();
        c->setStrength(icu::Collator::SECONDARY);
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        return c;
    }();
    return collator.get();
}

}  // namespace

std::string LocalizedText::lowercased(std::string_view utf8)
{
    icu::UnicodeString text = unicode(utf8);
    text.toLower(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

int LocalizedText::standardCompare(std::string_view a, std::string_view b)
{
    const icu::Collator* collator = standardCollator();
    if (!collator) {
        const std::string x = asciiLowercased(a), y = asciiLowercased(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = collator->compare(unicode(a), unicode(b), status);
    if (U_FAILURE(status)) return 0;
    return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

}  // namespace zentrol
