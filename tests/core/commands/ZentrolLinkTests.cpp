#include <gtest/gtest.h>

#include <string>

#include "core/commands/ZentrolLink.h"
#include "tests/core/history/HistoryTestSupport.h"

namespace zentrol {
namespace {

using test::utc;
using D = PaletteDestination;

const Date now = utc(2024, 5, 1, 13, 0);

std::optional<ZentrolLink> parse(std::string_view url) { return ZentrolLink::parse(url, now, "UTC"); }

TEST(ZentrolLink, OpenLinks)
{
    struct Case {
        const char* url;
        std::optional<ZentrolLink> expected;
    };
    const Case cases[] = {
        {"ZENTROL://Open?Section=Timeline", ZentrolLink::open(D::timeline, std::nullopt)},
        {"zentrol://open?section=overview&tile=cpu", ZentrolLink::open(D::overview, std::nullopt)},
        {"zentrol://open?tab=ports", ZentrolLink::open(D::ports, std::nullopt)},
        {"zentrol://open?pid=812", ZentrolLink::open(D::processes, 812)},
        {"zentrol://open?section=ports&pid=0", std::nullopt},
        {"zentrol://open?section=ports&pid=", std::nullopt},
        {"zentrol://open?section=ports&pid=2147483648", std::nullopt},
        {"zentrol://open?section=ports&pid=+7", ZentrolLink::open(D::ports, 7)},
        {"zentrol://open?section=bogus", std::nullopt},
        {"zentrol://open", ZentrolLink::open(std::nullopt, std::nullopt)},
        {"zentrol://open?section=memory&section=disk", ZentrolLink::open(D::memory, std::nullopt)},
        {"zentrol:///timeline", ZentrolLink::open(D::timeline, std::nullopt)},
        {"zentrol:timeline", ZentrolLink::open(D::timeline, std::nullopt)},
        {"zentrol://open/launch-agents", ZentrolLink::open(D::launchAgents, std::nullopt)},
        {"zentrol://cpu", ZentrolLink::open(D::cpu, std::nullopt)},
        {"zentrol://launch-agents?pid=812", ZentrolLink::open(D::launchAgents, 812)},
        {"zentrol://Launch_Agents", ZentrolLink::open(D::launchAgents, std::nullopt)},
        {"zentrol://cpu?pid=abc", ZentrolLink::open(D::cpu, std::nullopt)},
        {"zentrol://cpu?pid=-4", ZentrolLink::open(D::cpu, std::nullopt)},
        {"zentrol://nowhere", std::nullopt},
        {"https://open?section=timeline", std::nullopt},
        {"timeline", std::nullopt},
        {"zentrol://open?section=time line", std::nullopt},
        {"zentrol://open?section=%zz", std::nullopt},
        {"zentrol://open?section=%FF", std::nullopt},
        {"zentrol://open?section=time%6Cine", ZentrolLink::open(D::timeline, std::nullopt)},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.url), c.expected) << c.url;
}

TEST(ZentrolLink, PortReplayAndPaletteLinks)
{
    struct Case {
        const char* url;
        std::optional<ZentrolLink> expected;
    };
    const Case cases[] = {
        {"zentrol://port/443", ZentrolLink::port(443)},
        {"zentrol://port?port=443", ZentrolLink::port(443)},
        {"zentrol://port/22?port=80", ZentrolLink::port(22)},
        {"zentrol://port/65535", ZentrolLink::port(65535)},
        {"zentrol://port/70000", std::nullopt},
        {"zentrol://port/0", std::nullopt},
        {"zentrol://port/+", std::nullopt},
        {"zentrol://port/99999999999999999999", std::nullopt},
        {"zentrol://port", std::nullopt},
        {"zentrol://replay?at=-5m", ZentrolLink::replay(now.addingTimeInterval(-300))},
        {"zentrol://replay?at=14:02", ZentrolLink::replay(utc(2024, 4, 30, 14, 2))},
        {"zentrol://replay/2024-05-01T10:30:00Z", ZentrolLink::replay(utc(2024, 5, 1, 10, 30))},
        {"zentrol://replay", std::nullopt},
        {"zentrol://replay?at=someday", std::nullopt},
        {"zentrol://palette?q=kill%20node", ZentrolLink::palette("kill node")},
        {"zentrol://palette?query=a+b", ZentrolLink::palette("a+b")},
        {"zentrol://palette", ZentrolLink::palette("")},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.url), c.expected) << c.url;

    const auto longQuery = parse("zentrol://palette?q=" + std::string(250, 'x'));
    EXPECT_EQ(longQuery, ZentrolLink::palette(std::string(200, 'x')));
    // Characters, not bytes: 250 "é" keep 200 of them.
    std::string accents;
    for (int i = 0; i < 250; ++i) accents += "%C3%A9";
    std::string expected;
    for (int i = 0; i < 200; ++i) expected += "é";
    EXPECT_EQ(parse("zentrol://palette?q=" + accents), ZentrolLink::palette(expected));
}

TEST(ZentrolLink, BuildsLinksThatParseBack)
{
    struct Case {
        ZentrolLink link;
        const char* url;
    };
    const Case cases[] = {
        {ZentrolLink::port(8080), "zentrol://port/8080"},
        {ZentrolLink::replay(utc(2024, 5, 1, 10, 30, 0.75)), "zentrol://replay?at=2024-05-01T10:30:00Z"},
        {ZentrolLink::palette("kill node & co=1"), "zentrol://palette?q=kill%20node%20%26%20co%3D1"},
        {ZentrolLink::palette(""), "zentrol://palette"},
        {ZentrolLink::open(std::nullopt, std::nullopt), "zentrol://open"},
        {ZentrolLink::open(D::timeline, 812), "zentrol://open?section=timeline&pid=812"},
        {ZentrolLink::open(D::launchAgents, std::nullopt), "zentrol://open?section=launchAgents"},
        {ZentrolLink::open(std::nullopt, 5), "zentrol://open?pid=5"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.link.url(), c.url);

    EXPECT_EQ(parse(*ZentrolLink::palette("kill node & co=1").url()), ZentrolLink::palette("kill node & co=1"));
    EXPECT_EQ(parse(*ZentrolLink::open(std::nullopt, 5).url()), ZentrolLink::open(D::processes, 5));
    EXPECT_EQ(parse(*ZentrolLink::replay(utc(2024, 5, 1, 10, 30, 0.75)).url()),
              ZentrolLink::replay(utc(2024, 5, 1, 10, 30)));
    EXPECT_EQ(ZentrolLink::replay(Date::fromTimeIntervalSince1970(1e300)).url(), std::nullopt);
}

TEST(PaletteDestination, LinkNames)
{
    EXPECT_EQ(paletteDestinationFromLinkName("Launch-Agents"), D::launchAgents);
    EXPECT_EQ(paletteDestinationFromLinkName("launch_agents"), D::launchAgents);
    EXPECT_EQ(paletteDestinationFromLinkName("LAUNCHAGENTS"), D::launchAgents);
    EXPECT_EQ(paletteDestinationFromLinkName("cpu"), D::cpu);
    EXPECT_EQ(paletteDestinationFromLinkName("c p u"), std::nullopt);
    EXPECT_EQ(paletteDestinationFromLinkName(""), std::nullopt);
}

}  // namespace
}  // namespace zentrol
