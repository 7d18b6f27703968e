#include <gtest/gtest.h>

#include "core/process/ProcessFilter.h"
#include "tests/core/process/TestRows.h"

namespace zentrol {
namespace {

using Q = ProcessFilterQuery;
using test::RowBuilder;

bool passes(const std::string& text, const ProcessRow& row, const ProcessFilterFacts& facts = {})
{
    return Q::parse(text).matches(row, facts);
}

TEST(FilterMatching, MissingReadingsFailEveryComparison)
{
    const ProcessRow bare = RowBuilder(5, "bare");
    for (const char* text : {"cpu>0", "cpu<100", "mem>=0", "mem<1", "disk<1", "wakeups<1", "threads<1"})
        EXPECT_FALSE(passes(text, bare)) << text;
    ProcessRow nan = RowBuilder(5).cpu(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(passes("cpu<1", nan));
    EXPECT_FALSE(passes("cpu>=0", nan));
}

TEST(FilterMatching, Metrics)
{
    const ProcessRow row = RowBuilder(5).cpu(10.0000000001).resident(3 << 20).footprint(1 << 20).threads(8).rates({600, 500, 40, 70});
    const std::pair<const char*, bool> cases[] = {
        {"cpu=10", true},      {"cpu>10", true},       {"mem<=1mb", true},   {"mem>2mb", false},  {"disk>=1100", true},
        {"disk>1100", false},  {"wakeups=110", true},  {"threads=8", true},  {"threads<8", false}, {"cpu>5 mem>1gb", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(passes(text, row), expected) << text;
    EXPECT_FALSE(passes("cpu=10", RowBuilder(5).cpu(10.00001)));
}

TEST(FilterMatching, KeyedTerms)
{
    const ProcessRow row = RowBuilder(1234, "Helper").user(501, "Zoë").path("/opt/x");
    ProcessFilterFacts facts;
    facts.ports = {{1234, {80, 3000}}};
    facts.appNames = {{1234, "Google Chrome"}};
    facts.suspended = {1234};
    const std::pair<const char*, bool> cases[] = {
        {"user:501", true},  {"user:50", false},   {"user:zoe", true},  {"user:ZO", true},     {"pid:1234", true},
        {"pid:123", false},  {"port:3000", true},  {"port:22", false},  {"app:chrome", true},  {"app:helper", false},
        {"is:suspended", true}, {"is:restricted", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(passes(text, row, facts), expected) << text;
    EXPECT_TRUE(passes("app:helper", row)) << "without an app name the process name is searched";
    EXPECT_TRUE(passes("is:restricted", RowBuilder(1).denied()));
}

TEST(FilterMatching, GatheredFactsOnly)
{
    const ProcessRow row = RowBuilder(7).started(1000);
    ProcessFilterFacts facts;
    for (const char* text : {"is:unsigned", "is:intel", "is:new"}) EXPECT_FALSE(passes(text, row, facts)) << text;
    facts.unsignedCode = std::unordered_set<int32_t>{7};
    facts.intel = std::unordered_set<int32_t>{};
    facts.now = Date::fromTimeIntervalSince1970(1030);
    EXPECT_TRUE(passes("is:unsigned is:new", row, facts));
    EXPECT_FALSE(passes("is:intel", row, facts));
}

TEST(FilterMatching, NewProcessWindow)
{
    const auto at = [](double s) { return std::optional<Date>(Date::fromTimeIntervalSince1970(s)); };
    EXPECT_TRUE(Q::isNew(at(1000 - 59.9), at(1000)));
    EXPECT_FALSE(Q::isNew(at(1000 - 60), at(1000)));
    EXPECT_TRUE(Q::isNew(at(1000.5), at(1000)));
    EXPECT_FALSE(Q::isNew(at(1001.5), at(1000)));
    EXPECT_FALSE(Q::isNew(std::nullopt, at(1000)));
}

TEST(FilterMatching, FreeText)
{
    const ProcessRow row = RowBuilder(1234, "Café Helper").user(501, "someone").path("/Applications/Café.app/x");
    const std::pair<const char*, bool> cases[] = {
        {"12", true}, {"1234", true}, {"234", false}, {"cafe", true}, {"CAFÉ HELPER", true}, {"\"cafe  helper\"", false},
        {"applications/cafe", true}, {"someone", true}, {"nobody", false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(passes(text, row), expected) << text;
    EXPECT_FALSE(passes("234", RowBuilder(1234, "x")));
    EXPECT_TRUE(passes("strasse", RowBuilder(1, "Straße"))) << "full case folding";
}

TEST(FilterMatching, EditedFreeTextIsFoldedAgain)
{
    Q query = Q::parse("foo");
    query.freeText = "bar";
    EXPECT_TRUE(query.freeTextMatches(RowBuilder(1, "BAR")));
    EXPECT_FALSE(query.freeTextMatches(RowBuilder(1, "foo")));
}

TEST(FilterRegexes, MatchNameOrPathIgnoringCase)
{
    EXPECT_TRUE(passes("/^node$/", RowBuilder(1, "NODE")));
    EXPECT_TRUE(passes("/helper|agent/", RowBuilder(1, "x").path("/usr/lib/Agent")));
    EXPECT_FALSE(passes("/^x$/", RowBuilder(1, "xx").path("/x")));
    EXPECT_TRUE(passes("/[abc/", RowBuilder(1, "my[ABC thing"))) << "a rejected pattern matches as text";
}

TEST(FilterRegexes, OnlyTheFirst1024CharactersAreSearched)
{
    const auto regex = FilterRegex::make("needle");
    EXPECT_FALSE(regex->matches(std::string(1024, 'a') + "needle"));
    EXPECT_TRUE(regex->matches(std::string(1018, 'a') + "needle"));
    EXPECT_FALSE(regex->matches(std::string(1024, 'a') + "\xcc\x81" + "needle")) << "characters, not bytes";
}

TEST(FilterRegexes, CatastrophicBacktrackingStopsAndTrips)
{
    const auto regex = FilterRegex::make("(a+)+$");
    ASSERT_TRUE(regex->isCompiled());
    EXPECT_TRUE(regex->matches("aaa"));
    EXPECT_FALSE(regex->isTripped());
    EXPECT_FALSE(regex->matches(std::string(1000, 'a') + "!")) << "the limit hit counts as no match";
    EXPECT_TRUE(regex->isTripped());
    // From now on the pattern is plain text.
    EXPECT_FALSE(regex->matches("aaa"));
    EXPECT_TRUE(regex->matches("x(A+)+$y"));
    EXPECT_FALSE(FilterRegex::make("(a+)+$")->isTripped()) << "a new parse starts untripped";
}

TEST(FilterRegexes, SharedAcrossCopiesAndEqualByPattern)
{
    const Q query = Q::parse("/(x+)+$/");
    const Q copy = query;
    const auto& regex = *std::get<Q::RegexTerm>(copy.terms[0].value).regex;
    EXPECT_FALSE(regex.matches(std::string(1000, 'x') + "!"));
    EXPECT_TRUE(std::get<Q::RegexTerm>(query.terms[0].value).regex->isTripped());
    EXPECT_EQ(query, Q::parse("/(x+)+$/"));
}

TEST(ProcessFilter, ScopeAndQuery)
{
    const ProcessRow root = RowBuilder(1, "launchd").user(0, "root");
    const ProcessRow mine = RowBuilder(2, "shell").user(501, "me");
    ProcessFilter filter("", ProcessScope::mine, 501);
    EXPECT_FALSE(filter.matches(root));
    EXPECT_TRUE(filter.queryMatches(root));
    EXPECT_TRUE(filter.matches(mine));
    filter.scope = ProcessScope::all;
    EXPECT_EQ(test::pids(filter.apply({root, mine})), (std::vector<int32_t>{1, 2}));

    filter.setSearchText("temp>3");
    EXPECT_FALSE(filter.hasQuery()) << "a line of issues only";
    filter.setSearchText("shell cpu>1");
    EXPECT_EQ(filter.query(), Q::parse("shell cpu>1"));
    EXPECT_TRUE(filter.hasQuery());
    EXPECT_EQ(filter, ProcessFilter("shell cpu>1", ProcessScope::all, 501));
    EXPECT_NE(filter, ProcessFilter("shell", ProcessScope::all, 501));
    EXPECT_EQ(title(ProcessScope::mine), "My Processes");
    EXPECT_EQ(fromRawValue<ProcessScope>("all"), ProcessScope::all);
}

}  // namespace
}  // namespace zentrol
