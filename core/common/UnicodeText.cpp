#include "core/common/UnicodeText.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace zentrol {
namespace {

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

UChar32 firstScalar(std::string_view text)
{
    if (text.empty()) return U_SENTINEL;
    int32_t i = 0;
    UChar32 c = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    U8_NEXT_OR_FFFD(bytes, i, static_cast<int32_t>(text.size()), c);
    return c;
}

bool isSpaceOrTab(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }

// ICU objects are created once per thread: creating them is slow, and
// iterators and collators must not be shared between threads.
icu::BreakIterator* graphemeIterator()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) it.reset();
        return it;
    }();
    return iterator.get();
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

const icu::Normalizer2* nfd()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
}

std::string toUtf8(const icu::UnicodeString& s)
{
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

bool UnicodeText::isAscii(std::string_view text)
{
    // Eight bytes at a time: this runs on every name and path of every refresh.
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull) return false;
    }
    for (; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    return true;
}

std::vector<std::string_view> UnicodeText::graphemes(std::string_view text)
{
    std::vector<std::string_view> out;
    if (isAscii(text)) {
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            const size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            out.push_back(text.substr(i, length));
            i += length - 1;
        }
        return out;
    }
    icu::BreakIterator* it = graphemeIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (it == nullptr || U_FAILURE(status)) {
        utext_close(ut);
        // Without ICU data, fall back to one cluster per scalar.
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        int32_t i = 0;
        const auto n = static_cast<int32_t>(text.size());
        while (i < n) {
            const int32_t start = i;
            UChar32 c = 0;
            U8_NEXT_OR_FFFD(bytes, i, n, c);
            out.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
        }
        return out;
    }
    it->setText(ut, status);
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next())
        out.push_back(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    // The iterator keeps a pointer to the UText; detach it before closing.
    it->setText(icu::UnicodeString());
    utext_close(ut);
    return out;
}

std::string_view UnicodeText::prefix(std::string_view text, size_t count)
{
    if (isAscii(text)) {
        size_t i = 0;
        for (size_t taken = 0; taken < count && i < text.size(); ++taken)
            i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        return text.substr(0, i);
    }
    if (count == 0) return text.substr(0, 0);
    const auto clusters = graphemes(text);
    if (clusters.size() <= count) return text;
    const auto& last = clusters[count - 1];
    return text.substr(0, static_cast<size_t>(last.data() + last.size() - text.data()));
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
    if (isAscii(text)) {
        std::string out(text);
        for (char& c : out) c = asciiLower(c);
        return out;
    }
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    s.toLower(icu::Locale::getRoot());
    return toUtf8(s);
}

std::string UnicodeText::folded(std::string_view text)
{
    if (isAscii(text)) return lowercased(text);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const icu::Normalizer2* decompose = nfd();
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
    return toUtf8(stripped);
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

int UnicodeText::naturalCompare(std::string_view a, std::string_view b)
{
    icu::Collator* collator = naturalCollator();
    if (collator == nullptr) {
        const int c = lowercased(a).compare(lowercased(b));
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

std::string UnicodeText::naturalSortKey(std::string_view text)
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

std::string_view UnicodeText::trimmingSpacesAndTabs(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto n = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < n) {
        int32_t next = start;
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(bytes, next, n, c);
        if (!isSpaceOrTab(c)) break;
        start = next;
    }
    int32_t end = n;
    while (end > start) {
        int32_t previous = end;
        UChar32 c = 0;
        U8_PREV_OR_FFFD(bytes, start, previous, c);
        if (!isSpaceOrTab(c)) break;
        end = previous;
    }
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

}  // namespace zentrol
