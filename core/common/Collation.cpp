#include "core/common/Collation.h"

#include <mutex>
#include <unordered_map>
#include <functional>
#include <memory>
#include <string_view>

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "core/common/UnicodeText.h"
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

icu::Collator* naturalCollator()
{
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        c->setStrength(icu::Collator::SECONDARY);  // letter case is a tertiary difference
        c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        return c;
    }();
    return collator.get();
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

int Collation::naturalCompare(std::string_view a, std::string_view b)
{
    icu::Collator* collator = naturalCollator();
    if (collator == nullptr) {
        const int c = UnicodeText::lowercased(a).compare(UnicodeText::lowercased(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                                      icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

namespace {

std::string makeNaturalSortKey(std::string_view text)
{
    icu::Collator* collator = naturalCollator();
    if (collator == nullptr) return UnicodeText::lowercased(text);
    const icu::UnicodeString s =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    std::string key(static_cast<size_t>(s.length()) * 2 + 16, '\0');
    for (;;) {
        const int32_t needed = collator->getSortKey(s, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
        if (needed <= 0) return {};
        if (static_cast<size_t>(needed) <= key.size()) {
            key.resize(static_cast<size_t>(needed) - 1);  // without the terminating zero
            return key;
        }
        key.assign(static_cast<size_t>(needed), '\0');
    }
}

// Names, users and paths repeat from one refresh to the next, and making a
// collation key costs far more than finding it again.
struct SortKeyCache {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static constexpr size_t capacity = 16384;
    std::mutex lock;
    std::unordered_map<std::string, std::string, Hash, std::equal_to<>> keys;
};

SortKeyCache& sortKeyCache()
{
    static SortKeyCache* cache = new SortKeyCache;  // never freed: sorting may run during exit
    return *cache;
}

}  // namespace

std::string Collation::naturalSortKey(std::string_view text)
{
    SortKeyCache& cache = sortKeyCache();
    {
        std::lock_guard guard(cache.lock);
        if (const auto it = cache.keys.find(text); it != cache.keys.end()) return it->second;
    }
    std::string key = makeNaturalSortKey(text);
    std::lock_guard guard(cache.lock);
    if (cache.keys.size() >= SortKeyCache::capacity) cache.keys.clear();
    cache.keys.emplace(std::string(text), key);
    return key;
}

}  // namespace zentrol
