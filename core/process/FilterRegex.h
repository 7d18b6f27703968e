#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct pcre2_real_code_8;

namespace zentrol {

// A user-typed regular expression of the process filter, shared by every copy
// of the query that holds it and usable from several threads. Matching is
// case-insensitive. A pattern that was rejected, or that once searched too
// long, matches as plain text (ignoring case and diacritics) from then on.
class FilterRegex {
public:
    static constexpr size_t maximumPatternLength = 200;  // in characters; longer ones are not compiled
    static constexpr size_t searchedCharacters = 1024;   // of each name or path
    static constexpr double slowSearchSeconds = 0.02;
    // Bounds on one search, so a pattern with catastrophic backtracking
    // stops early instead of hanging the list; hitting one counts as slow.
    static constexpr uint32_t matchLimit = 200'000;
    static constexpr uint32_t depthLimit = 10'000;
    static constexpr uint32_t heapLimitKiB = 8 * 1024;

    static std::shared_ptr<const FilterRegex> make(std::string pattern);
    ~FilterRegex();
    FilterRegex(const FilterRegex&) = delete;
    FilterRegex& operator=(const FilterRegex&) = delete;

    const std::string& pattern() const { return pattern_; }
    bool isCompiled() const { return code_ != nullptr; }
    bool isTripped() const { return tripped_.load(std::memory_order_acquire); }

    bool matches(std::string_view text) const;

private:
    explicit FilterRegex(std::string pattern);

    std::string pattern_;
    std::string foldedPattern_;
    pcre2_real_code_8* code_ = nullptr;
    mutable std::atomic<bool> tripped_{false};  // only ever moves to true
};

}  // namespace zentrol
