#include "core/process/ProcessFilterQuery.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/common/UnicodeText.h"

namespace zentrol {

using Query = ProcessFilterQuery;

std::string_view rawValue(ProcessFilterNeed need)
{
    switch (need) {
    case ProcessFilterNeed::ports: return "ports";
    case ProcessFilterNeed::suspended: return "suspended";
    case ProcessFilterNeed::appNames: return "appNames";
    case ProcessFilterNeed::unsignedCode: return "unsigned";
    case ProcessFilterNeed::intel: return "intel";
    case ProcessFilterNeed::now: return "now";
    }
    return "ports";
}

std::string_view rawValue(Query::Comparison c)
{
    switch (c) {
    case Query::Comparison::greaterOrEqual: return ">=";
    case Query::Comparison::lessOrEqual: return "<=";
    case Query::Comparison::greater: return ">";
    case Query::Comparison::less: return "<";
    case Query::Comparison::equal: return "=";
    }
    return "=";
}

std::string_view rawValue(Query::Metric m)
{
    switch (m) {
    case Query::Metric::cpu: return "cpu";
    case Query::Metric::memory: return "memory";
    case Query::Metric::disk: return "disk";
    case Query::Metric::threads: return "threads";
    case Query::Metric::wakeups: return "wakeups";
    }
    return "cpu";
}

std::string_view rawValue(Query::Flag f)
{
    switch (f) {
    case Query::Flag::suspended: return "suspended";
    case Query::Flag::restricted: return "restricted";
    case Query::Flag::newProcess: return "new";
    case Query::Flag::unsignedCode: return "unsigned";
    case Query::Flag::intel: return "intel";
    }
    return "suspended";
}

const std::array<std::pair<std::string_view, std::string_view>, 15> ProcessFilterQuery::hints{{
    {"cpu>10", "CPU above 10% of one core"},
    {"mem>1GB", "Memory above 1 GB"},
    {"disk>1MB", "Reading + writing over 1 MB/s"},
    {"threads>50", "More than 50 threads"},
    {"wakeups>100", "Over 100 wake-ups per second"},
    {"user:root", "Owned by a user"},
    {"pid:123", "One process ID"},
    {"port:3000", "Listening on a port"},
    {"app:Chrome", "Belongs to an app"},
    {"is:new", "Started in the last minute"},
    {"is:suspended", "Suspended by Zentrol"},
    {"is:restricted", "Not readable without admin rights"},
    {"is:unsigned", "Unsigned or ad-hoc signed"},
    {"is:intel", "Running Intel code"},
    {"/helper|agent/", "Regular expression on name or path"},
}};

const std::array<std::string_view, 5> ProcessFilterQuery::filterKeys{"user", "pid", "port", "app", "is"};

namespace {

bool isFilterKey(std::string_view key)
{
    return std::find(Query::filterKeys.begin(), Query::filterKeys.end(), key) != Query::filterKeys.end();
}

// A key of this many characters or more before ":" reads as ordinary text.
constexpr size_t longKeyCharacters = 13;

struct UnitMultiplier {
    std::string_view unit;
    double multiplier;
};
constexpr double KiB = 1024.0;
constexpr std::array<UnitMultiplier, 13> units{{
    {"b", 1},
    {"k", KiB},
    {"kb", KiB},
    {"kib", KiB},
    {"m", KiB * KiB},
    {"mb", KiB * KiB},
    {"mib", KiB * KiB},
    {"g", KiB * KiB * KiB},
    {"gb", KiB * KiB * KiB},
    {"gib", KiB * KiB * KiB},
    {"t", KiB * KiB * KiB * KiB},
    {"tb", KiB * KiB * KiB * KiB},
    {"tib", KiB * KiB * KiB * KiB},
}};

// Digits only, with one optional leading sign; no overflow.
template <class Int>
std::optional<Int> parseInteger(std::string_view text, bool allowsMinus)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || (allowsMinus && text.front() == '-'))) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (negative) value = -value;
    if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) return std::nullopt;
    return static_cast<Int>(value);
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }
bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

size_t offsetOf(std::string_view whole, std::string_view part) { return static_cast<size_t>(part.data() - whole.data()); }

// The first grapheme equal to one of the texts, with what comes before it
// when that part is non-empty and made of letters only.
struct LetterKey {
    std::string_view key;       // as typed
    std::string_view separator; // the grapheme that ended it
};
std::optional<LetterKey> letterKey(std::string_view token, const std::vector<std::string_view>& graphemes,
                                   std::initializer_list<std::string_view> separators)
{
    const auto it = std::find_if(graphemes.begin(), graphemes.end(), [&](std::string_view g) {
        return std::find(separators.begin(), separators.end(), g) != separators.end();
    });
    if (it == graphemes.end() || it == graphemes.begin()) return std::nullopt;
    const std::string_view key = token.substr(0, offsetOf(token, *it));
    if (!UnicodeText::isAllLetters(key)) return std::nullopt;
    return LetterKey{key, *it};
}

std::string singleQuoted(std::string_view text) { return fmt::format("‘{}’", text); }

std::optional<double> metricValue(const ProcessRow& row, Query::Metric metric)
{
    switch (metric) {
    case Query::Metric::cpu: return row.cpuPercent;
    case Query::Metric::memory:
        if (const auto bytes = row.memoryBytes()) return static_cast<double>(*bytes);
        return std::nullopt;
    case Query::Metric::disk:
        if (row.ioRates) return row.ioRates->diskReadBytesPerSec + row.ioRates->diskWriteBytesPerSec;
        return std::nullopt;
    case Query::Metric::threads:
        if (row.sample.threads) return static_cast<double>(*row.sample.threads);
        return std::nullopt;
    case Query::Metric::wakeups: return row.wakeupsPerSecond();
    }
    return std::nullopt;
}

bool compare(double a, Query::Comparison comparison, double v)
{
    switch (comparison) {
    case Query::Comparison::greaterOrEqual: return a >= v;
    case Query::Comparison::lessOrEqual: return a <= v;
    case Query::Comparison::greater: return a > v;
    case Query::Comparison::less: return a < v;
    case Query::Comparison::equal: return std::fabs(a - v) < 1e-9;
    }
    return false;
}

bool containsPID(const std::optional<std::unordered_set<int32_t>>& set, int32_t pid)
{
    return set && set->count(pid) > 0;
}

}  // namespace

ProcessFilterQuery::Term ProcessFilterQuery::Term::user(std::string name)
{
    std::string folded = UnicodeText::folded(name);
    return {UserTerm{std::move(name), std::move(folded)}};
}

ProcessFilterQuery::Term ProcessFilterQuery::Term::app(std::string name)
{
    std::string folded = UnicodeText::folded(name);
    return {AppTerm{std::move(name), std::move(folded)}};
}

std::optional<Query::Metric> ProcessFilterQuery::metricForAlias(std::string_view word)
{
    static constexpr std::array<std::pair<std::string_view, Metric>, 10> aliases{{
        {"cpu", Metric::cpu},
        {"mem", Metric::memory},
        {"memory", Metric::memory},
        {"ram", Metric::memory},
        {"disk", Metric::disk},
        {"io", Metric::disk},
        {"threads", Metric::threads},
        {"thread", Metric::threads},
        {"wakeups", Metric::wakeups},
        {"wakes", Metric::wakeups},
    }};
    for (const auto& [alias, metric] : aliases)
        if (alias == word) return metric;
    return std::nullopt;
}

std::vector<std::string> ProcessFilterQuery::tokenize(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string current;
    bool inQuotes = false;
    for (std::string_view g : UnicodeText::graphemes(text)) {
        if (g == "\"") {
            inQuotes = !inQuotes;
        } else if (inQuotes || !UnicodeText::isWhitespace(g)) {
            current += g;
        } else if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

std::optional<double> ProcessFilterQuery::parseNumber(std::string_view input, bool allowsUnits)
{
    const std::string lowered = UnicodeText::lowercased(input);
    std::string_view text = UnicodeText::trimmingHorizontalSpace(lowered);
    if (endsWith(text, "/s")) text.remove_suffix(2);
    if (!allowsUnits && endsWith(text, "%")) text.remove_suffix(1);

    const size_t numericLength = static_cast<size_t>(
        std::find_if(text.begin(), text.end(), [](char c) { return !((c >= '0' && c <= '9') || c == '.'); }) - text.begin());
    if (numericLength == 0) return std::nullopt;
    const std::string_view numeric = text.substr(0, numericLength);
    double number = 0;
    const auto [end, error] = std::from_chars(numeric.data(), numeric.data() + numeric.size(), number);
    if (error != std::errc() || end != numeric.data() + numeric.size() || !std::isfinite(number)) return std::nullopt;

    const std::string_view remainder = UnicodeText::trimmingHorizontalSpace(text.substr(numericLength));
    if (remainder.empty()) return number;
    if (!allowsUnits) return std::nullopt;
    for (const auto& [unit, multiplier] : units)
        if (unit == remainder) return number * multiplier;
    return std::nullopt;
}

std::optional<Query::Term> ProcessFilterQuery::classifyToken(std::string_view token, std::vector<Issue>& issues)
{
    const auto graphemes = UnicodeText::graphemes(token);
    const auto issue = [&](std::string message) { issues.push_back({std::string(token), std::move(message)}); };

    if (graphemes.size() >= 3 && graphemes.front() == "/" && graphemes.back() == "/") {
        Term term = Term::regex(std::string(token.substr(1, token.size() - 2)));
        if (!std::get<RegexTerm>(term.value).regex->isCompiled())
            issue("Not a valid regular expression; matching it as text");
        return term;
    }

    if (const auto keyed = letterKey(token, graphemes, {":"})) {
        const std::string key = UnicodeText::lowercased(keyed->key);
        const std::string_view afterColon = token.substr(keyed->key.size() + 1);
        const std::string value(UnicodeText::trimmingHorizontalSpace(afterColon));
        if (isFilterKey(key) && value.empty()) {
            issue(singleQuoted(key + ":") + " needs a value");
            return std::nullopt;
        }
        if (key == "user") return Term::user(value);
        if (key == "app") return Term::app(value);
        if (key == "pid") {
            const auto pid = parseInteger<int32_t>(value, true);
            if (!pid || *pid < 0) {
                issue(singleQuoted(value) + " isn't a process ID");
                return std::nullopt;
            }
            return Term::pid(*pid);
        }
        if (key == "port") {
            const std::string_view digits = startsWith(value, ":") ? std::string_view(value).substr(1) : value;
            const auto port = parseInteger<uint16_t>(digits, false);
            if (!port || *port == 0) {
                issue(singleQuoted(value) + " isn't a port number");
                return std::nullopt;
            }
            return Term::port(*port);
        }
        if (key == "is") {
            if (const auto flag = fromRawValue<Flag>(UnicodeText::lowercased(value))) return Term::flag(*flag);
            std::string list;
            for (Flag f : EnumCases<Flag>::all) list += (list.empty() ? "is:" : ", is:") + std::string(rawValue(f));
            issue("Unknown filter " + singleQuoted("is:" + value) + ". Try " + list);
            return std::nullopt;
        }
        if (startsWith(UnicodeText::lowercased(afterColon), "/")) return std::nullopt;  // note://memo is text
        if (UnicodeText::graphemes(keyed->key).size() < longKeyCharacters) issue("Unknown filter " + singleQuoted(key + ":"));
        return std::nullopt;
    }

    if (const auto compared = letterKey(token, graphemes, {">", "<", "="})) {
        const std::string key = UnicodeText::lowercased(compared->key);
        const auto metric = metricForAlias(key);
        if (!metric) {
            issue("Unknown filter " + singleQuoted(key) + ". Try cpu, mem, disk, threads or wakeups");
            return std::nullopt;
        }
        const std::string rest = UnicodeText::lowercased(token.substr(offsetOf(token, compared->separator)));
        Comparison comparison = Comparison::equal;
        for (Comparison c : EnumCases<Comparison>::all) {
            if (startsWith(rest, rawValue(c))) {
                comparison = c;
                break;
            }
        }
        const auto number = parseNumber(std::string_view(rest).substr(rawValue(comparison).size()), usesByteUnits(*metric));
        if (!number) {
            issue("Couldn't read a number in " + singleQuoted(token));
            return std::nullopt;
        }
        return Term::metric(*metric, comparison, *number);
    }
    return std::nullopt;
}

bool ProcessFilterQuery::looksLikeFilter(std::string_view token)
{
    const auto graphemes = UnicodeText::graphemes(token);
    if (const auto keyed = letterKey(token, graphemes, {":"})) {
        if (isFilterKey(UnicodeText::lowercased(keyed->key))) return true;
        if (startsWith(UnicodeText::lowercased(token.substr(keyed->key.size() + 1)), "/")) return false;
        return UnicodeText::graphemes(keyed->key).size() < longKeyCharacters;
    }
    return letterKey(token, graphemes, {">", "<", "="}).has_value();
}

ProcessFilterQuery ProcessFilterQuery::parse(std::string_view text)
{
    ProcessFilterQuery query;
    std::vector<std::string> words;
    for (const std::string& token : tokenize(text)) {
        if (auto term = classifyToken(token, query.issues))
            query.terms.push_back(std::move(*term));
        else if (!looksLikeFilter(token))
            words.push_back(token);
    }
    for (const auto& word : words) query.freeText += (query.freeText.empty() ? "" : " ") + word;
    query.foldedSource_ = query.freeText;
    query.folded_ = UnicodeText::folded(query.freeText);
    return query;
}

std::set<ProcessFilterNeed> ProcessFilterQuery::needs() const
{
    std::set<ProcessFilterNeed> needs;
    for (const Term& term : terms) {
        if (std::holds_alternative<PortTerm>(term.value)) needs.insert(ProcessFilterNeed::ports);
        if (std::holds_alternative<AppTerm>(term.value)) needs.insert(ProcessFilterNeed::appNames);
        if (const auto* f = std::get_if<FlagTerm>(&term.value)) {
            switch (f->flag) {
            case Flag::suspended: needs.insert(ProcessFilterNeed::suspended); break;
            case Flag::newProcess: needs.insert(ProcessFilterNeed::now); break;
            case Flag::unsignedCode: needs.insert(ProcessFilterNeed::unsignedCode); break;
            case Flag::intel: needs.insert(ProcessFilterNeed::intel); break;
            case Flag::restricted: break;
            }
        }
    }
    return needs;
}

bool ProcessFilterQuery::isNew(std::optional<Date> startTime, std::optional<Date> now)
{
    if (!startTime || !now) return false;
    const double age = now->timeIntervalSince(*startTime);
    return age >= -1 && age < newProcessWindow;
}

bool ProcessFilterQuery::Term::matches(const ProcessRow& row, const ProcessFilterFacts& facts) const
{
    const ProcessSample& s = row.sample;
    if (const auto* m = std::get_if<MetricTerm>(&value)) {
        const auto actual = metricValue(row, m->metric);
        return actual && compare(*actual, m->comparison, m->value);
    }
    if (const auto* u = std::get_if<UserTerm>(&value))
        return UnicodeText::containsFolded(s.userName, u->folded) || std::to_string(s.uid) == u->name;
    if (const auto* p = std::get_if<PIDTerm>(&value)) return s.pid == p->pid;
    if (const auto* p = std::get_if<PortTerm>(&value)) {
        const auto it = facts.ports.find(s.pid);
        return it != facts.ports.end() && std::find(it->second.begin(), it->second.end(), p->port) != it->second.end();
    }
    if (const auto* a = std::get_if<AppTerm>(&value)) {
        const auto it = facts.appNames.find(s.pid);
        return UnicodeText::containsFolded(it != facts.appNames.end() ? it->second : s.name, a->folded);
    }
    if (const auto* f = std::get_if<FlagTerm>(&value)) {
        switch (f->flag) {
        case Flag::suspended: return facts.suspended.count(s.pid) > 0;
        case Flag::restricted: return s.accessDenied;
        case Flag::newProcess: return isNew(s.startTime, facts.now);
        case Flag::unsignedCode: return containsPID(facts.unsignedCode, s.pid);
        case Flag::intel: return containsPID(facts.intel, s.pid);
        }
        return false;
    }
    const auto& regex = *std::get<RegexTerm>(value).regex;
    return regex.matches(s.name) || (s.path && regex.matches(*s.path));
}

bool ProcessFilterQuery::termsMatch(const ProcessRow& row, const ProcessFilterFacts& facts) const
{
    return std::all_of(terms.begin(), terms.end(), [&](const Term& t) { return t.matches(row, facts); });
}

bool ProcessFilterQuery::freeTextOccursInAny(std::initializer_list<std::string_view> texts) const
{
    const auto occurs = [&](std::string_view needle) {
        return std::any_of(texts.begin(), texts.end(), [&](std::string_view t) { return UnicodeText::containsFolded(t, needle); });
    };
    return foldedSource_ == freeText ? occurs(folded_) : occurs(UnicodeText::folded(freeText));
}

bool ProcessFilterQuery::freeTextOccursIn(std::string_view text) const { return freeTextOccursInAny({text}); }

bool ProcessFilterQuery::freeTextMatches(const ProcessRow& row) const
{
    if (freeText.empty()) return true;
    const ProcessSample& s = row.sample;
    if (startsWith(std::to_string(s.pid), freeText)) return true;
    if (s.path) return freeTextOccursInAny({s.name, s.userName, *s.path});
    return freeTextOccursInAny({s.name, s.userName});
}

bool ProcessFilterQuery::matches(const ProcessRow& row, const ProcessFilterFacts& facts) const
{
    return termsMatch(row, facts) && freeTextMatches(row);
}

bool ProcessFilterQuery::textContains(std::string_view text, std::string_view needle)
{
    return UnicodeText::contains(text, needle);
}

std::string ProcessFilterQuery::appendingWord(std::string_view word, std::string_view text)
{
    const std::string_view trimmed = UnicodeText::trimmingHorizontalSpace(text);
    if (trimmed.empty()) return std::string(word);
    return std::string(trimmed) + " " + std::string(word);
}

}  // namespace zentrol
