#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/commands/PaletteEngine.h"

namespace zentrol {

void PrintTo(const PaletteIntent& intent, std::ostream* os)
{
    struct Printer {
        std::ostream* os;
        void operator()(const PaletteIntent::Process& p) const
        {
            *os << "process(" << rawValue(p.verb) << ", '" << p.text << "')";
        }
        void operator()(const PaletteIntent::Signal& s) const
        {
            *os << "signal(" << rawValue(s.signal) << ", '" << s.text << "')";
        }
        void operator()(const PaletteIntent::Filter& f) const { *os << "filter('" << f.text << "')"; }
        void operator()(const PaletteIntent::Port& p) const { *os << "port(" << p.port << ")"; }
        void operator()(const PaletteIntent::Go& g) const { *os << "go('" << g.text << "')"; }
        void operator()(const PaletteIntent::Search& s) const { *os << "search('" << s.text << "')"; }
    };
    std::visit(Printer{os}, intent.value);
}

namespace {

using I = PaletteIntent;
using V = PaletteVerb;
using S = ProcessSignal;

struct ParseCase {
    const char* name;
    std::string query;
    PaletteIntent intent;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class PaletteParse : public testing::TestWithParam<ParseCase> {};

// The examples are typed on a Mac, so numbers are read as a Mac reads them.
TEST_P(PaletteParse, Intent)
{
    EXPECT_EQ(PaletteEngine::parse(GetParam().query, ProcessSignalProfile::macOSProfile()), GetParam().intent);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PaletteParse,
    testing::Values(
        ParseCase{"Empty", "", I::search("")},
        ParseCase{"SpacesOnly", "   ", I::search("")},
        ParseCase{"LineBreaksTrimmed", "\n\tkill node \r\n", I::process(V::quit, "node")},
        ParseCase{"KillName", "kill node", I::process(V::quit, "node")},
        ParseCase{"KillNine", "kill -9 1234", I::process(V::forceQuit, "1234")},
        ParseCase{"KillUnknownNumber", "kill -15 node", I::process(V::quit, "-15 node")},
        ParseCase{"KillDashName", "kill -HUP node", I::signal(S::hangup, "node")},
        ParseCase{"KillDashNumber", "kill -1 node", I::signal(S::hangup, "node")},
        ParseCase{"KillDashSigName", "kill -SIGHUP node", I::signal(S::hangup, "node")},
        ParseCase{"KillDashS", "kill -s hup node", I::signal(S::hangup, "node")},
        ParseCase{"KillDashSWithoutSignal", "kill -s node", I::process(V::quit, "-s node")},
        ParseCase{"KillMacUser1", "kill -30 node", I::signal(S::user1, "node")},
        ParseCase{"SendTo", "send INFO to My App", I::signal(S::info, "My App")},
        ParseCase{"SendWithoutTo", "send usr1 my app", I::signal(S::user1, "my app")},
        ParseCase{"SendToPid", "send hup to 812", I::signal(S::hangup, "812")},
        ParseCase{"SignalNeedsNoDash", "signal 2 node", I::signal(S::interrupt, "node")},
        ParseCase{"SignalByTitle", "signal\tHangup\nnginx  worker", I::signal(S::hangup, "nginx worker")},
        ParseCase{"SendToWithoutTarget", "send hup to", I::search("send hup to")},
        ParseCase{"SendUnknownSignal", "send bogus x", I::search("send bogus x")},
        ParseCase{"ForceQuitKeepsCapitals", "Force Quit Safari", I::process(V::forceQuit, "Safari")},
        ParseCase{"RestTrimmed", "QUIT  Mail", I::process(V::quit, "Mail")},
        ParseCase{"PrefixNeedsARest", "quit", I::search("quit")},
        ParseCase{"StopIsQuit", "stop node", I::process(V::quit, "node")},
        ParseCase{"Resume", "continue node", I::process(V::resume, "node")},
        ParseCase{"Suspend", "freeze node", I::process(V::suspend, "node")},
        ParseCase{"ShowProcess", "show process 4242", I::process(V::inspect, "4242")},
        ParseCase{"ShowPlace", "show cpu", I::go("cpu")},
        ParseCase{"Number", "3000", I::port(3000)},
        ParseCase{"Colon", ":3000", I::port(3000)},
        ParseCase{"PortWord", "port 3000", I::port(3000)},
        ParseCase{"ShowPort", "show port 5432", I::port(5432)},
        ParseCase{"NumberTooLarge", "70000", I::search("70000")},
        ParseCase{"PortTooLarge", "port 99999", I::search("port 99999")},
        ParseCase{"ReportIsNoPort", "report", I::search("report")},
        ParseCase{"GoToAlone", "go to", I::search("go to")},
        ParseCase{"GoTo", "go to GPU", I::go("GPU")},
        ParseCase{"Goto", "goto gpu", I::go("gpu")},
        ParseCase{"Open", "open  Launch Agents ", I::go("Launch Agents")},
        ParseCase{"Filter", "cpu>10", I::filter("cpu>10")},
        ParseCase{"FilterWithWords", "user:root node", I::filter("user:root node")},
        ParseCase{"Search", "safari", I::search("safari")}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// Command words are read character by character of the lower-cased line, and
// the payload is cut by characters from the line as typed.
INSTANTIATE_TEST_SUITE_P(
    Unicode, PaletteParse,
    testing::Values(
        // KELVIN SIGN lower-cases to "k": the rest starts four characters on, not four bytes.
        ParseCase{"KelvinSignKill", "\u212Aill node", I::process(V::quit, "node")},
        ParseCase{"PayloadKeepsCapitals", "KILL Caf\u00C9", I::process(V::quit, "Caf\u00C9")},
        // A combining mark joins the space before it into one character.
        ParseCase{"MarkAfterPrefixSpace", "kill \u0301x", I::search("kill \u0301x")},
        ParseCase{"NoBreakSpaceEndsNoPrefix", "open\u00A0\u00A0cpu", I::search("open\u00A0\u00A0cpu")},
        ParseCase{"IdeographicSpaceInRest", "open \u3000Disk\u3000", I::go("Disk")},
        ParseCase{"WordsSplitAtAnyWhiteSpace", "send\u2003hup\u00A0nginx", I::signal(S::hangup, "nginx")}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// Signal numbers are the system's: a Linux user types 10 for SIGUSR1, where
// 30 is no signal of the palette.
TEST(PaletteParse, SignalNumbersOfTheLinuxProfile)
{
    const auto linux = ProcessSignalProfile::linuxProfile();
    EXPECT_EQ(PaletteEngine::parse("kill -10 node", linux), I::signal(S::user1, "node"));
    EXPECT_EQ(PaletteEngine::parse("kill -30 node", linux), I::process(V::quit, "-30 node"));
    EXPECT_EQ(PaletteEngine::parse("kill -9 node", linux), I::process(V::forceQuit, "node"));
    EXPECT_EQ(PaletteEngine::parse("kill -10 node", ProcessSignalProfile::macOSProfile()),
              I::process(V::quit, "-10 node"));
}

TEST(PaletteParse, SignalIntentNeedsThreeWordsAndAKnownSignal)
{
    const auto mac = ProcessSignalProfile::macOSProfile();
    EXPECT_EQ(PaletteEngine::signalIntent("kill -hup", mac), std::nullopt);
    EXPECT_EQ(PaletteEngine::signalIntent("kill hup node", mac), std::nullopt);
    EXPECT_EQ(PaletteEngine::signalIntent("nudge hup node", mac), std::nullopt);
    EXPECT_EQ(PaletteEngine::signalIntent("kill -s hup", mac), std::nullopt);
    EXPECT_EQ(PaletteEngine::signalIntent("SEND -s Quit TO x", mac), I::signal(S::quit, "TO x"));
    EXPECT_EQ(PaletteEngine::signalIntent("send abrt to to", mac), I::signal(S::abort, "to"));
}

TEST(PaletteParse, PrefixTablesInOrder)
{
    EXPECT_EQ(PaletteEngine::verbPrefixes.front().first, "force quit ");
    EXPECT_EQ(PaletteEngine::verbPrefixes[2], (std::pair<std::string_view, V>{"kill -9 ", V::forceQuit}));
    EXPECT_EQ(PaletteEngine::verbPrefixes[3], (std::pair<std::string_view, V>{"kill ", V::quit}));
    for (const auto& [prefix, verb] : PaletteEngine::verbPrefixes) EXPECT_TRUE(prefix.ends_with(' ')) << prefix;
    EXPECT_EQ(PaletteEngine::goPrefixes.back(), "show ");
}

}  // namespace
}  // namespace zentrol
