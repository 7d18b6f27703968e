#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/commands/PaletteDestination.h"
#include "core/commands/PaletteResult.h"
#include "core/commands/PaletteVerb.h"

namespace zentrol {
namespace {

using D = PaletteDestination;

std::vector<std::string> strings(std::span<const std::string_view> list) { return {list.begin(), list.end()}; }

TEST(PaletteDestination, RawValuesAreExactCaseNames)
{
    EXPECT_EQ(fromRawValue<D>("launchAgents"), D::launchAgents);
    EXPECT_EQ(fromRawValue<D>("launchagents"), std::nullopt);
    EXPECT_EQ(fromRawValue<D>("Launch Agents"), std::nullopt);
    EXPECT_EQ(fromRawValue<D>(""), std::nullopt);
    for (D d : EnumCases<D>::all) EXPECT_EQ(fromRawValue<D>(rawValue(d)), d);
}

TEST(PaletteDestination, CasesInDeclarationOrder)
{
    std::vector<std::string> titles;
    for (D d : EnumCases<D>::all) titles.emplace_back(title(d));
    EXPECT_EQ(titles, (std::vector<std::string>{"Overview", "Processes", "CPU", "Memory", "Disk", "Network", "GPU",
                                                "Thermal", "Battery", "Timeline", "Ports", "Projects", "Launch Agents",
                                                "Settings"}));
    std::vector<PaletteVerb> verbs(EnumCases<PaletteVerb>::all.begin(), EnumCases<PaletteVerb>::all.end());
    EXPECT_EQ(verbs, (std::vector<PaletteVerb>{PaletteVerb::quit, PaletteVerb::forceQuit, PaletteVerb::suspend,
                                               PaletteVerb::resume, PaletteVerb::inspect}));
}

TEST(PaletteDestination, KeywordsKeepTheirOrder)
{
    EXPECT_EQ(strings(keywords(D::gpu)), std::vector<std::string>{"graphics"});
    EXPECT_EQ(strings(keywords(D::timeline)), (std::vector<std::string>{"history", "what slowed my mac", "replay"}));
    EXPECT_EQ(strings(keywords(D::launchAgents)),
              (std::vector<std::string>{"daemons", "launchd", "login items", "startup"}));
    EXPECT_EQ(strings(keywords(D::settings)), (std::vector<std::string>{"preferences", "alerts"}));
}

TEST(PaletteDestination, TilesOfTheSevenTilePlaces)
{
    for (D d : {D::overview, D::processes, D::timeline, D::ports, D::projects, D::launchAgents, D::settings})
        EXPECT_EQ(tile(d), std::nullopt) << rawValue(d);
    EXPECT_EQ(tile(D::thermal), TileKind::thermal);
    EXPECT_EQ(tile(D::cpu), TileKind::cpu);
    EXPECT_EQ(tile(D::battery), TileKind::battery);
}

TEST(PaletteVerb, RawValuesTitlesAndSymbols)
{
    EXPECT_EQ(fromRawValue<PaletteVerb>("forceQuit"), PaletteVerb::forceQuit);
    EXPECT_EQ(fromRawValue<PaletteVerb>("force quit"), std::nullopt);
    EXPECT_EQ(title(PaletteVerb::forceQuit), "Force Quit");
    EXPECT_EQ(systemImage(PaletteVerb::quit), "xmark.circle");
    EXPECT_EQ(systemImage(PaletteVerb::suspend), "pause.circle");
    EXPECT_EQ(systemImage(PaletteVerb::inspect), "info.circle");
}

TEST(PaletteResult, IdComesFromTheActionAlone)
{
    const auto id = [](PaletteAction action) { return PaletteResult{std::move(action), "t", "s", "i", 5}.id(); };
    EXPECT_EQ(id({PaletteAction::Process{PaletteVerb::forceQuit, 4242, "Safari"}}), "p-forceQuit-4242");
    EXPECT_EQ(id({PaletteAction::Signal{ProcessSignal::user1, 4242, "node"}}), "s-user1-4242");
    EXPECT_EQ(id({PaletteAction::Port{3000}}), "port-3000");
    EXPECT_EQ(id({PaletteAction::Go{D::launchAgents}}), "go-launchAgents");
}

}  // namespace
}  // namespace zentrol
