#include <gtest/gtest.h>

#include "core/process/ProcessFilterQuery.h"

namespace zentrol {
namespace {

using Q = ProcessFilterQuery;
using Term = Q::Term;
using M = Q::Metric;
using C = Q::Comparison;

struct ParseCase {
    const char* name;
    std::string text;
    std::vector<Term> terms;
    std::vector<Q::Issue> issues;
    std::string freeText;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class Parsing : public testing::TestWithParam<ParseCase> {};

TEST_P(Parsing, GivesTermsIssuesAndFreeText)
{
    const auto& c = GetParam();
    const Q query = Q::parse(c.text);
    EXPECT_EQ(query.terms, c.terms);
    if (query.issues != c.issues)
        for (const auto& issue : query.issues) ADD_FAILURE() << "got issue " << issue.token << ": " << issue.message;
    EXPECT_EQ(query.freeText, c.freeText);
}

const std::string metricHelp = ". Try cpu, mem, disk, threads or wakeups";
const std::string flagList = ". Try is:suspended, is:restricted, is:new, is:unsigned, is:intel";

INSTANTIATE_TEST_SUITE_P(
    Cases, Parsing,
    testing::Values(
        ParseCase{"worked", "cpu>10 mem>=1.5gb \"two words\"",
                  {Term::metric(M::cpu, C::greater, 10), Term::metric(M::memory, C::greaterOrEqual, 1610612736)}, {}, "two words"},
        ParseCase{"unknownMetric", "temp>50 foo", {}, {{"temp>50", "Unknown filter ‘temp’" + metricHelp}}, "foo"},
        ParseCase{"aliases", "ram<2g threads=4", {Term::metric(M::memory, C::less, 2147483648.0), Term::metric(M::threads, C::equal, 4)}, {}, ""},
        ParseCase{"caseAndPercent", "CPU>=50%", {Term::metric(M::cpu, C::greaterOrEqual, 50)}, {}, ""},
        ParseCase{"perSecond", "disk>1mb/s wakeups>100/s", {Term::metric(M::disk, C::greater, 1048576), Term::metric(M::wakeups, C::greater, 100)}, {}, ""},
        ParseCase{"gib", "mem>1GiB", {Term::metric(M::memory, C::greater, 1073741824)}, {}, ""},
        ParseCase{"badNumbers", "cpu=>5 cpu> mem>50% cpu>10s cpu>1.2.3",
                  {},
                  {{"cpu=>5", "Couldn't read a number in ‘cpu=>5’"}, {"cpu>", "Couldn't read a number in ‘cpu>’"},
                   {"mem>50%", "Couldn't read a number in ‘mem>50%’"}, {"cpu>10s", "Couldn't read a number in ‘cpu>10s’"},
                   {"cpu>1.2.3", "Couldn't read a number in ‘cpu>1.2.3’"}},
                  ""},
        ParseCase{"notFilters", "12:30 >5 note://memo", {}, {}, "12:30 >5 note://memo"},
        ParseCase{"unknownKeys", "foo:bar abcdefghijkl:x abcdefghijklm:x", {}, {{"foo:bar", "Unknown filter ‘foo:’"}, {"abcdefghijkl:x", "Unknown filter ‘abcdefghijkl:’"}}, "abcdefghijklm:x"},
        ParseCase{"emptyValues", "user: \"user: \"", {}, {{"user:", "‘user:’ needs a value"}, {"user: ", "‘user:’ needs a value"}}, ""},
        ParseCase{"pids", "pid:0 pid:+7 pid:-5 pid:x pid:99999999999",
                  {Term::pid(0), Term::pid(7)},
                  {{"pid:-5", "‘-5’ isn't a process ID"}, {"pid:x", "‘x’ isn't a process ID"}, {"pid:99999999999", "‘99999999999’ isn't a process ID"}},
                  ""},
        ParseCase{"ports", "port:0 port:70000 port::8080 port:: port:+80",
                  {Term::port(8080), Term::port(80)},
                  {{"port:0", "‘0’ isn't a port number"}, {"port:70000", "‘70000’ isn't a port number"}, {"port::", "‘:’ isn't a port number"}},
                  ""},
        ParseCase{"flags", "IS:New is:paused", {Term::flag(Q::Flag::newProcess)}, {{"is:paused", "Unknown filter ‘is:paused’" + flagList}}, ""},
        ParseCase{"keysKeepValueCase", "User:Root app:\"Google Chrome\"", {Term::user("Root"), Term::app("Google Chrome")}, {}, ""},
        ParseCase{"regex", "/helper|agent/ /a:b/", {Term::regex("helper|agent"), Term::regex("a:b")}, {}, ""},
        ParseCase{"badRegex", "/[abc/", {Term::regex("[abc")}, {{"/[abc/", "Not a valid regular expression; matching it as text"}}, ""},
        ParseCase{"longRegex", "/" + std::string(201, 'a') + "/", {Term::regex(std::string(201, 'a'))},
                  {{"/" + std::string(201, 'a') + "/", "Not a valid regular expression; matching it as text"}}, ""},
        ParseCase{"notRegex", "// /abc", {}, {}, "// /abc"},
        ParseCase{"quotes", "a \"b  c\" \"\" \"d e", {}, {}, "a b  c d e"},
        ParseCase{"unicodeKey", "Ünïcode:x größe>3 \u00a0a", {}, {{"Ünïcode:x", "Unknown filter ‘ünïcode:’"}, {"größe>3", "Unknown filter ‘größe’" + metricHelp}}, "a"},
        ParseCase{"blank", " \t\n ", {}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilterQuery, BlankLineIsTheEmptyQuery)
{
    EXPECT_EQ(Q::parse("   "), Q::empty());
    EXPECT_TRUE(Q::parse("").isEmpty());
    EXPECT_TRUE(Q::parse("temp>5").isEmpty()) << "issues do not count";
    EXPECT_FALSE(Q::parse("x").hasTerms());
    EXPECT_TRUE(Q::parse("pid:1").hasTerms());
    EXPECT_EQ(Q("cpu>1 a"), Q::parse("cpu>1 a"));
}

TEST(FilterQuery, Regex200CharactersCompiles)
{
    const Q query = Q::parse("/" + std::string(200, 'a') + "/");
    EXPECT_TRUE(query.issues.empty());
    EXPECT_TRUE(std::get<Q::RegexTerm>(query.terms.at(0).value).regex->isCompiled());
}

TEST(FilterQuery, Tokenizer)
{
    EXPECT_EQ(Q::tokenize("a  \"b c\"\r\nd"), (std::vector<std::string>{"a", "b c", "d"}));
    EXPECT_EQ(Q::tokenize("\"open quote  stays"), (std::vector<std::string>{"open quote  stays"}));
    EXPECT_EQ(Q::tokenize("“typographic” x"), (std::vector<std::string>{"“typographic”", "x"}));
    EXPECT_TRUE(Q::tokenize("\"\"").empty());
}

TEST(FilterQuery, Numbers)
{
    EXPECT_EQ(Q::parseNumber(" 512 MB ", true), 536870912.0);
    EXPECT_EQ(Q::parseNumber("1.", false), 1.0);
    EXPECT_EQ(Q::parseNumber(".5", false), 0.5);
    EXPECT_FALSE(Q::parseNumber("-1", false));
    EXPECT_FALSE(Q::parseNumber("5 kb", false));
    EXPECT_FALSE(Q::parseNumber(std::string(400, '9'), false));
    EXPECT_FALSE(Q::parseNumber("1e5", false));
}

TEST(FilterQuery, Needs)
{
    EXPECT_EQ(Q::parse("port:80 is:new is:restricted cpu>5").needs(),
              (std::set<ProcessFilterNeed>{ProcessFilterNeed::ports, ProcessFilterNeed::now}));
    EXPECT_EQ(Q::parse("app:x is:suspended is:unsigned is:intel").needs(),
              (std::set<ProcessFilterNeed>{ProcessFilterNeed::appNames, ProcessFilterNeed::suspended,
                                           ProcessFilterNeed::unsignedCode, ProcessFilterNeed::intel}));
}

TEST(FilterQuery, AppendingWordsAndHints)
{
    EXPECT_EQ(Q::appendingWord("is:new", "  chrome \t"), "chrome is:new");
    EXPECT_EQ(Q::appendingWord("is:new", "   "), "is:new");
    EXPECT_EQ(Q::hints.size(), 15u);
    EXPECT_EQ(Q::hints.back(), (std::pair<std::string_view, std::string_view>{"/helper|agent/", "Regular expression on name or path"}));
    for (const auto& [text, description] : Q::hints) EXPECT_TRUE(Q::parse(text).issues.empty()) << text;
}

}  // namespace
}  // namespace zentrol
