#pragma once

#include <array>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"
#include "core/process/FilterRegex.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// Per-process facts that some filter terms read, gathered by the caller only
// when the query needs them.
struct ProcessFilterFacts {
    std::optional<Date> now;
    std::unordered_map<int32_t, std::vector<uint16_t>> ports;
    std::unordered_set<int32_t> suspended;
    std::unordered_map<int32_t, std::string> appNames;
    std::optional<std::unordered_set<int32_t>> unsignedCode;  // unsigned or ad-hoc signed
    std::optional<std::unordered_set<int32_t>> intel;

    friend bool operator==(const ProcessFilterFacts&, const ProcessFilterFacts&) = default;
};

enum class ProcessFilterNeed { ports, suspended, appNames, unsignedCode, intel, now };
std::string_view rawValue(ProcessFilterNeed need);
template <>
struct EnumCases<ProcessFilterNeed> {
    static constexpr std::array all{ProcessFilterNeed::ports, ProcessFilterNeed::suspended, ProcessFilterNeed::appNames,
                                    ProcessFilterNeed::unsignedCode, ProcessFilterNeed::intel, ProcessFilterNeed::now};
};

// One parsed line of filter text: metric comparisons (cpu>10), keyed filters
// (user:root, is:new), regular expressions between slashes and plain words.
// Parsing never fails: every token becomes a term, an issue or free text.
struct ProcessFilterQuery {
    enum class Comparison { greaterOrEqual, lessOrEqual, greater, less, equal };
    enum class Metric { cpu, memory, disk, threads, wakeups };
    enum class Flag { suspended, restricted, newProcess, unsignedCode, intel };

    struct MetricTerm {
        Metric metric;
        Comparison comparison;
        double value;  // bytes for memory, bytes per second for disk
        friend bool operator==(const MetricTerm&, const MetricTerm&) = default;
    };
    // Texts matched ignoring case and diacritics keep their folded form.
    struct UserTerm {
        std::string name;
        std::string folded;
        friend bool operator==(const UserTerm& a, const UserTerm& b) { return a.name == b.name; }
    };
    struct PIDTerm {
        int32_t pid;
        friend bool operator==(const PIDTerm&, const PIDTerm&) = default;
    };
    struct PortTerm {
        uint16_t port;
        friend bool operator==(const PortTerm&, const PortTerm&) = default;
    };
    struct AppTerm {
        std::string name;
        std::string folded;
        friend bool operator==(const AppTerm& a, const AppTerm& b) { return a.name == b.name; }
    };
    struct FlagTerm {
        Flag flag;
        friend bool operator==(const FlagTerm&, const FlagTerm&) = default;
    };
    struct RegexTerm {
        std::shared_ptr<const FilterRegex> regex;
        friend bool operator==(const RegexTerm& a, const RegexTerm& b) { return a.regex->pattern() == b.regex->pattern(); }
    };

    struct Term {
        std::variant<MetricTerm, UserTerm, PIDTerm, PortTerm, AppTerm, FlagTerm, RegexTerm> value;

        static Term metric(Metric m, Comparison c, double v) { return {MetricTerm{m, c, v}}; }
        static Term user(std::string name);
        static Term pid(int32_t pid) { return {PIDTerm{pid}}; }
        static Term port(uint16_t port) { return {PortTerm{port}}; }
        static Term app(std::string name);
        static Term flag(Flag f) { return {FlagTerm{f}}; }
        static Term regex(std::string pattern) { return {RegexTerm{FilterRegex::make(std::move(pattern))}}; }

        bool matches(const ProcessRow& row, const ProcessFilterFacts& facts) const;
        friend bool operator==(const Term&, const Term&) = default;
    };

    struct Issue {
        std::string token;
        std::string message;
        friend bool operator==(const Issue&, const Issue&) = default;
    };

    static constexpr double newProcessWindow = 60;  // seconds
    static const std::array<std::pair<std::string_view, std::string_view>, 15> hints;
    static const std::array<std::string_view, 5> filterKeys;

    std::vector<Term> terms;
    std::vector<Issue> issues;
    std::string freeText;

    ProcessFilterQuery() = default;
    explicit ProcessFilterQuery(std::string_view text) : ProcessFilterQuery(parse(text)) {}
    static ProcessFilterQuery parse(std::string_view text);
    static ProcessFilterQuery empty() { return {}; }

    bool isEmpty() const { return terms.empty() && freeText.empty(); }
    bool hasTerms() const { return !terms.empty(); }
    std::set<ProcessFilterNeed> needs() const;

    bool termsMatch(const ProcessRow& row, const ProcessFilterFacts& facts) const;
    bool freeTextMatches(const ProcessRow& row) const;
    bool matches(const ProcessRow& row, const ProcessFilterFacts& facts) const;
    // Whether the free text occurs in the text, ignoring case and diacritics.
    bool freeTextOccursIn(std::string_view text) const;

    static bool isNew(std::optional<Date> startTime, std::optional<Date> now);
    static bool textContains(std::string_view text, std::string_view needle);
    static std::string appendingWord(std::string_view word, std::string_view text);

    static std::optional<Metric> metricForAlias(std::string_view lowercasedWord);
    static bool usesByteUnits(Metric metric) { return metric == Metric::memory || metric == Metric::disk; }

    // The parser's steps, open for tests.
    static std::vector<std::string> tokenize(std::string_view text);
    static std::optional<Term> classifyToken(std::string_view token, std::vector<Issue>& issues);
    static bool looksLikeFilter(std::string_view token);
    static std::optional<double> parseNumber(std::string_view text, bool allowsUnits);

    friend bool operator==(const ProcessFilterQuery& a, const ProcessFilterQuery& b)
    {
        return a.terms == b.terms && a.issues == b.issues && a.freeText == b.freeText;
    }

private:
    // The folded free text, kept beside the text it was folded from so a
    // caller that edits freeText never matches with a stale form.
    bool freeTextOccursInAny(std::initializer_list<std::string_view> texts) const;
    std::string foldedSource_;
    std::string folded_;
};

std::string_view rawValue(ProcessFilterQuery::Comparison c);
std::string_view rawValue(ProcessFilterQuery::Metric m);
std::string_view rawValue(ProcessFilterQuery::Flag f);

template <>
struct EnumCases<ProcessFilterQuery::Comparison> {
    using C = ProcessFilterQuery::Comparison;
    static constexpr std::array all{C::greaterOrEqual, C::lessOrEqual, C::greater, C::less, C::equal};
};
template <>
struct EnumCases<ProcessFilterQuery::Metric> {
    using M = ProcessFilterQuery::Metric;
    static constexpr std::array all{M::cpu, M::memory, M::disk, M::threads, M::wakeups};
};
template <>
struct EnumCases<ProcessFilterQuery::Flag> {
    using F = ProcessFilterQuery::Flag;
    static constexpr std::array all{F::suspended, F::restricted, F::newProcess, F::unsignedCode, F::intel};
};

}  // namespace zentrol
