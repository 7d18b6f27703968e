#include "core/process/FilterRegex.h"

#include <chrono>

#include <pcre2.h>

#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

// Limits shared by every search; pcre2 only reads a match context, so
// threads may share it.
pcre2_match_context* limitedContext()
{
    static pcre2_match_context* context = [] {
        pcre2_match_context* c = pcre2_match_context_create(nullptr);
        if (c != nullptr) {
            pcre2_set_match_limit(c, FilterRegex::matchLimit);
            pcre2_set_depth_limit(c, FilterRegex::depthLimit);
            pcre2_set_heap_limit(c, FilterRegex::heapLimitKiB);
        }
        return c;
    }();
    return context;
}

// Match data is per thread: the filter may run on several at once.
pcre2_match_data* threadMatchData()
{
    struct Holder {
        pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
        ~Holder() { pcre2_match_data_free(data); }
    };
    thread_local Holder holder;
    return holder.data;
}

}  // namespace

std::shared_ptr<const FilterRegex> FilterRegex::make(std::string pattern)
{
    return std::shared_ptr<const FilterRegex>(new FilterRegex(std::move(pattern)));
}

FilterRegex::FilterRegex(std::string pattern) : pattern_(std::move(pattern)), foldedPattern_(UnicodeText::folded(pattern_))
{
    if (UnicodeText::graphemes(pattern_).size() > maximumPatternLength) return;
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(),
                          PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_NEVER_BACKSLASH_C,
                          &error, &offset, nullptr);
    // Interpreted, never compiled to machine code: the app runs only code
    // from its files, which the helper asks of whoever it answers.
}

FilterRegex::~FilterRegex() { pcre2_code_free(code_); }

bool FilterRegex::matches(std::string_view text) const
{
    const std::string searched = UnicodeText::characterPrefix(text, searchedCharacters);
    pcre2_match_data* data = code_ != nullptr ? threadMatchData() : nullptr;
    if (code_ == nullptr || data == nullptr || isTripped()) return UnicodeText::containsFolded(searched, foldedPattern_);

    const auto start = std::chrono::steady_clock::now();
    const int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(searched.data()), searched.size(), 0, 0, data,
                               limitedContext());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const bool limitHit = rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT;
    if (limitHit || elapsed.count() > slowSearchSeconds) tripped_.store(true, std::memory_order_release);
    return rc >= 0;
}

}  // namespace zentrol
