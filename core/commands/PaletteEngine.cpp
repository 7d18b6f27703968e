#include "core/commands/PaletteEngine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/commands/FuzzyMatcher.h"
#include "core/common/UnicodeText.h"
#include "core/network/ports/ListeningSocket.h"
#include "core/process/ProcessSorter.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

const std::array<std::pair<std::string_view, PaletteVerb>, 16> PaletteEngine::verbPrefixes{{
    {"force quit ", PaletteVerb::forceQuit},
    {"force kill ", PaletteVerb::forceQuit},
    {"kill -9 ", PaletteVerb::forceQuit},
    {"kill ", PaletteVerb::quit},
    {"quit ", PaletteVerb::quit},
    {"terminate ", PaletteVerb::quit},
    {"stop ", PaletteVerb::quit},
    {"suspend ", PaletteVerb::suspend},
    {"pause ", PaletteVerb::suspend},
    {"freeze ", PaletteVerb::suspend},
    {"resume ", PaletteVerb::resume},
    {"unpause ", PaletteVerb::resume},
    {"continue ", PaletteVerb::resume},
    {"inspect ", PaletteVerb::inspect},
    {"show process ", PaletteVerb::inspect},
    {"select ", PaletteVerb::inspect},
}};

const std::array<std::string_view, 4> PaletteEngine::goPrefixes{"go to ", "goto ", "open ", "show "};

namespace {

using Trim = UnicodeText::Trim;

constexpr int pidMatchScore = 1000;
constexpr int portScore = 2000;
constexpr int goBaseScore = 500;
constexpr int filterTopScore = 1000;
// Below this a destination matched only an empty query.
constexpr int minimumDestinationScore = 100;

constexpr std::string_view goSymbol = "arrow.right.circle";
constexpr std::string_view signalSymbol = "antenna.radiowaves.left.and.right";
constexpr std::string_view portSymbol = "network";
constexpr std::string_view dot = " \u00B7 ";

// A trimmed palette line: command words are recognised in its lower-cased
// form, payloads are cut from the text as typed, character for character.
class TypedLine {
public:
    explicit TypedLine(std::string_view text)
        : text_(text), lowered_(UnicodeText::lowercased(text)), loweredCharacters_(UnicodeText::graphemes(lowered_))
    {
    }

    const std::string& lowered() const { return lowered_; }

    // The typed text after `prefix` (lower-case ASCII), trimmed of spaces and
    // tabs, when the line starts with it.
    std::optional<std::string_view> after(std::string_view prefix) const
    {
        if (loweredCharacters_.size() < prefix.size()) return std::nullopt;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (loweredCharacters_[i] != prefix.substr(i, 1)) return std::nullopt;
        const std::vector<std::string_view> typed = UnicodeText::graphemes(text_);
        if (typed.size() <= prefix.size()) return std::string_view{};
        const auto offset = static_cast<size_t>(typed[prefix.size()].data() - text_.data());
        return UnicodeText::trimmed(text_.substr(offset), Trim::spacesAndTabs);
    }

private:
    std::string_view text_;
    std::string lowered_;
    std::vector<std::string_view> loweredCharacters_;
};

// Words between runs of white space, line breaks included.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> out;
    size_t start = std::string_view::npos;
    for (std::string_view character : UnicodeText::graphemes(text)) {
        const auto at = static_cast<size_t>(character.data() - text.data());
        if (UnicodeText::isWhitespace(character)) {
            if (start != std::string_view::npos) out.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = at;
        }
    }
    if (start != std::string_view::npos) out.push_back(text.substr(start));
    return out;
}

bool isPid(int32_t pid, std::string_view text)
{
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, pid);
    return ec == std::errc() && std::string_view(buffer, static_cast<size_t>(end - buffer)) == text;
}

// A missing or unreadable figure ranks below every real one and keeps the
// order strict.
double cpuRank(std::optional<double> percent) { return percent && !std::isnan(*percent) ? *percent : -1.0; }

std::string cpuText(std::optional<double> percent) { return ZentrolFormat::cpuPercent(percent) + "% CPU"; }

PaletteResult goResult(PaletteDestination destination, std::string subtitle, int score)
{
    return {{PaletteAction::Go{destination}},
            fmt::format("Go to {}", title(destination)),
            std::move(subtitle),
            std::string(goSymbol),
            score};
}

std::optional<PaletteResult> destinationMatching(PaletteDestination destination, const FuzzyMatcher::Query& query,
                                                int baseScore)
{
    std::optional<int> best = FuzzyMatcher::score(query, title(destination));
    for (std::string_view keyword : keywords(destination))
        if (const auto score = FuzzyMatcher::score(query, keyword); score && (!best || *score > *best)) best = score;
    if (!best || *best < minimumDestinationScore) return std::nullopt;

    const auto words = keywords(destination).first(std::min<size_t>(2, keywords(destination).size()));
    return goResult(destination, fmt::format("{}", fmt::join(words, ", ")), *best + baseScore);
}

std::vector<PaletteResult> destinationsMatching(const FuzzyMatcher::Query& query, int baseScore)
{
    std::vector<PaletteResult> out;
    for (PaletteDestination destination : EnumCases<PaletteDestination>::all)
        if (auto result = destinationMatching(destination, query, baseScore)) out.push_back(std::move(*result));
    return out;
}

// Highest score first; equal scores by title in code point order of the
// composed texts, the same on every locale. Stable.
void rank(std::vector<PaletteResult>& results)
{
    std::vector<std::string> titles;
    titles.reserve(results.size());
    for (const PaletteResult& r : results) titles.push_back(UnicodeText::nfc(r.title));
    std::vector<size_t> order(results.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // std::string compares bytes as unsigned: UTF-8 byte order is code point order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (results[a].score != results[b].score) return results[a].score > results[b].score;
        return titles[a] < titles[b];
    });
    std::vector<PaletteResult> sorted;
    sorted.reserve(results.size());
    for (size_t i : order) sorted.push_back(std::move(results[i]));
    results = std::move(sorted);
}

}  // namespace

std::optional<PaletteIntent> PaletteEngine::signalIntent(std::string_view text, const ProcessSignalProfile& profile)
{
    const std::vector<std::string_view> all = words(text);
    if (all.size() < 3) return std::nullopt;

    const std::string command = UnicodeText::lowercased(all[0]);
    std::string_view signalWord = all[1];
    size_t target = 2;
    if (command == "signal" || command == "send") {
        if (command == "send" && UnicodeText::lowercased(all[2]) == "to") target = 3;
    } else if (command == "kill") {
        if (!signalWord.starts_with('-')) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // "kill -s hup node": the name follows the option.
    if (UnicodeText::lowercased(signalWord) == "-s" && target < all.size()) signalWord = all[target++];

    const auto signal = parseProcessSignal(signalWord, profile);
    if (!signal || target >= all.size()) return std::nullopt;
    return PaletteIntent::signal(
        *signal, fmt::format("{}", fmt::join(all.begin() + static_cast<std::ptrdiff_t>(target), all.end(), " ")));
}

PaletteIntent PaletteEngine::parse(std::string_view query, const ProcessSignalProfile& profile)
{
    const std::string_view typed = UnicodeText::trimmed(query, Trim::whitespaceAndNewlines);
    if (auto intent = signalIntent(typed, profile)) return std::move(*intent);

    const TypedLine line(typed);
    for (const auto& [prefix, verb] : verbPrefixes)
        if (const auto rest = line.after(prefix); rest && !rest->empty())
            return PaletteIntent::process(verb, std::string(*rest));

    const std::string& lowered = line.lowered();
    if (lowered.find("port") != std::string::npos || lowered.starts_with(':') || UnicodeText::isAllNumeric(lowered))
        if (const auto port = PortQuery::parse(typed)) return PaletteIntent::port(*port);

    for (std::string_view prefix : goPrefixes)
        if (const auto rest = line.after(prefix); rest && !rest->empty()) return PaletteIntent::go(std::string(*rest));

    if (ProcessFilterQuery::parse(typed).hasTerms()) return PaletteIntent::filter(std::string(typed));
    return PaletteIntent::search(std::string(typed));
}

std::vector<PaletteResult> PaletteEngine::results(std::string_view query, const std::vector<PaletteProcess>& processes,
                                                  size_t limit, const ProcessSignalProfile& profile)
{
    const PaletteIntent intent = parse(query, profile);
    std::vector<PaletteResult> candidates;
    if (const auto* p = std::get_if<PaletteIntent::Process>(&intent.value)) {
        candidates = processResults(p->verb, p->text, processes, limit);
    } else if (const auto* s = std::get_if<PaletteIntent::Signal>(&intent.value)) {
        candidates = signalResults(s->signal, s->text, processes, limit);
    } else if (std::holds_alternative<PaletteIntent::Filter>(intent.value)) {
        return {};
    } else if (const auto* port = std::get_if<PaletteIntent::Port>(&intent.value)) {
        candidates.push_back({{PaletteAction::Port{port->port}},
                              fmt::format("Show port {}", port->port),
                              fmt::format("Who is listening on {}?", port->port),
                              std::string(portSymbol),
                              portScore});
    } else if (const auto* go = std::get_if<PaletteIntent::Go>(&intent.value)) {
        candidates = destinationResults(go->text, goBaseScore);
    } else {
        const std::string& text = std::get<PaletteIntent::Search>(intent.value).text;
        if (text.empty()) return defaultDestinations();
        candidates = destinationResults(text, 0);
        for (PaletteResult& r : processResults(PaletteVerb::inspect, text, processes, limit))
            candidates.push_back(std::move(r));
    }
    rank(candidates);
    if (candidates.size() > limit) candidates.resize(limit);
    return candidates;
}

std::vector<PaletteResult> PaletteEngine::processResults(PaletteVerb verb, std::string_view query,
                                                         const std::vector<PaletteProcess>& processes, size_t limit)
{
    struct Candidate {
        size_t index;
        int score;
        double cpu;
        int32_t pid;
    };
    const FuzzyMatcher::Query fuzzy(query);
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < processes.size(); ++i) {
        const PaletteProcess& p = processes[i];
        if (p.pid <= 0) continue;
        if (verb == PaletteVerb::resume && !p.isSuspended) continue;
        if (verb == PaletteVerb::suspend && p.isSuspended) continue;
        const std::optional<int> score = isPid(p.pid, query) ? pidMatchScore : FuzzyMatcher::score(fuzzy, p.name);
        if (score) candidates.push_back({i, *score, cpuRank(p.cpuPercent), p.pid});
    }

    // The given order breaks the last ties, as a stable sort would.
    const auto before = [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.cpu != b.cpu) return a.cpu > b.cpu;
        if (a.pid != b.pid) return a.pid < b.pid;
        return a.index < b.index;
    };
    const auto kept = static_cast<std::ptrdiff_t>(std::min(limit, candidates.size()));
    std::partial_sort(candidates.begin(), candidates.begin() + kept, candidates.end(), before);
    candidates.resize(static_cast<size_t>(kept));

    std::vector<PaletteResult> out;
    out.reserve(candidates.size());
    for (const Candidate& c : candidates) {
        const PaletteProcess& p = processes[c.index];
        std::string subtitle = fmt::format("PID {}", p.pid);
        if (p.cpuPercent) subtitle += fmt::format("{}{}", dot, cpuText(p.cpuPercent));
        out.push_back({{PaletteAction::Process{verb, p.pid, p.name}},
                       fmt::format("{} {}", title(verb), p.name),
                       std::move(subtitle),
                       std::string(systemImage(verb)),
                       c.score});
    }
    return out;
}

std::vector<PaletteResult> PaletteEngine::signalResults(ProcessSignal signal, std::string_view target,
                                                        const std::vector<PaletteProcess>& processes, size_t limit)
{
    std::vector<PaletteResult> out;
    for (PaletteResult& r : processResults(PaletteVerb::inspect, target, processes, limit)) {
        auto& process = std::get<PaletteAction::Process>(r.action.value);
        out.push_back({{PaletteAction::Signal{signal, process.pid, process.name}},
                       fmt::format("Send {} to {}", shortName(signal), process.name),
                       fmt::format("{}{}PID {}", title(signal), dot, process.pid),
                       std::string(signalSymbol),
                       r.score});
    }
    return out;
}

std::vector<PaletteResult> PaletteEngine::destinationResults(std::string_view query, int baseScore)
{
    return destinationsMatching(FuzzyMatcher::Query(query), baseScore);
}

std::optional<PaletteResult> PaletteEngine::destinationResult(PaletteDestination destination, std::string_view query,
                                                              int baseScore)
{
    return destinationMatching(destination, FuzzyMatcher::Query(query), baseScore);
}

std::vector<PaletteResult> PaletteEngine::defaultDestinations()
{
    std::vector<PaletteResult> out;
    for (PaletteDestination d :
         {PaletteDestination::overview, PaletteDestination::processes, PaletteDestination::timeline,
          PaletteDestination::ports, PaletteDestination::projects, PaletteDestination::launchAgents})
        out.push_back(goResult(d, {}, 0));
    return out;
}

std::vector<PaletteResult> PaletteEngine::filterResults(std::string_view query, const std::vector<ProcessRow>& rows,
                                                        const ProcessFilterFacts& facts, size_t limit)
{
    const ProcessFilterQuery filter = ProcessFilterQuery::parse(query);
    std::vector<const ProcessRow*> kept;
    for (const ProcessRow& row : rows)
        if (row.sample.pid > 0 && filter.termsMatch(row, facts) && filter.freeTextMatches(row)) kept.push_back(&row);

    const std::vector<size_t> order =
        ProcessSorter::order(kept, ProcessSortKey::cpu, false, ProcessSortContext::empty());
    std::vector<PaletteResult> out;
    for (size_t i = 0; i < order.size() && i < limit; ++i) out.push_back(filterResult(i, *kept[order[i]]));
    return out;
}

PaletteResult PaletteEngine::filterResult(size_t rank, const ProcessRow& row)
{
    const ProcessSample& s = row.sample;
    const auto memory = s.footprintBytes ? s.footprintBytes : s.residentBytes;
    const auto position = static_cast<int>(std::min<size_t>(rank, std::numeric_limits<int>::max() - filterTopScore));
    return {{PaletteAction::Process{PaletteVerb::inspect, s.pid, s.name}},
            fmt::format("Inspect {}", s.name),
            fmt::format("PID {}{}{}{}{}", s.pid, dot, cpuText(row.cpuPercent), dot, ZentrolFormat::bytes(memory)),
            std::string(systemImage(PaletteVerb::inspect)),
            filterTopScore - position};
}

}  // namespace zentrol
