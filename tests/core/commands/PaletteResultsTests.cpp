#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../process/TestRows.h"
#include "core/commands/PaletteEngine.h"
#include "core/common/NumberStyle.h"
#include "core/system/DisplayUnits.h"

namespace zentrol {
namespace {

using D = PaletteDestination;
using test::RowBuilder;

PaletteProcess paletteResultsProcess(int32_t pid, std::string name, std::optional<double> cpu = std::nullopt, bool suspended = false)
{
    return {pid, std::move(name), cpu, suspended};
}

std::vector<std::string> paletteResultsTitles(const std::vector<PaletteResult>& results)
{
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.title);
    return out;
}

std::vector<std::string> paletteResultsIds(const std::vector<PaletteResult>& results)
{
    std::vector<std::string> out;
    for (const auto& r : results) out.push_back(r.id());
    return out;
}

std::vector<PaletteResult> results(std::string_view query, const std::vector<PaletteProcess>& processes,
                                   size_t limit = 12)
{
    return PaletteEngine::results(query, processes, limit, ProcessSignalProfile::macOSProfile());
}

// Every test starts from the default units and number style and leaves them so.
class PaletteResults : public testing::Test {
protected:
    void TearDown() override
    {
        DisplayUnits::setCurrent(DisplayUnits::defaultUnits());
        NumberStyle::setCurrent(NumberStyle::standard());
    }

    const std::vector<PaletteProcess> processes{
        paletteResultsProcess(812, "nginx", 0.4),   paletteResultsProcess(4242, "Safari", 12.5), paletteResultsProcess(501, "node", 3.0),
        paletteResultsProcess(502, "node", 3.0),    paletteResultsProcess(77, "node", 9.0, true), paletteResultsProcess(0, "kernel_task", 50.0),
        paletteResultsProcess(70000, "launchd_sim"), paletteResultsProcess(9, "Google Chrome", 1.0),
    };
};

TEST_F(PaletteResults, EmptyQueryGivesTheSixSuggestionsAtAnyLimit)
{
    const std::vector<std::string> expected{"Go to Overview", "Go to Processes", "Go to Timeline",
                                            "Go to Ports",    "Go to Projects",  "Go to Launch Agents"};
    for (size_t limit : {size_t{0}, size_t{1}, size_t{12}})
        for (std::string_view query : {"", "   ", "\n"}) {
            const auto list = results(query, processes, limit);
            EXPECT_EQ(paletteResultsTitles(list), expected) << "limit " << limit;
            for (const auto& r : list) {
                EXPECT_EQ(r.score, 0);
                EXPECT_EQ(r.subtitle, "");
                EXPECT_EQ(r.systemImage, "arrow.right.circle");
            }
        }
    EXPECT_EQ(results("", processes)[5].id(), "go-launchAgents");
}

TEST_F(PaletteResults, LimitZeroGivesNothingForAnyOtherQuery)
{
    for (std::string_view query : {"node", "kill node", "3000", "go to gpu", "send hup to nginx"})
        EXPECT_TRUE(results(query, processes, 0).empty()) << query;
}

TEST_F(PaletteResults, APortQueryGivesThePortAloneEvenWhenAPidMatches)
{
    const auto list = results("4242", processes);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].action, PaletteAction{PaletteAction::Port{4242}});
    EXPECT_EQ(list[0].title, "Show port 4242");
    EXPECT_EQ(list[0].subtitle, "Who is listening on 4242?");
    EXPECT_EQ(list[0].score, 2000);
    EXPECT_EQ(paletteResultsTitles(results("show port 5432", processes)), std::vector<std::string>{"Show port 5432"});
}

TEST_F(PaletteResults, PidQueriesScore1000)
{
    const auto inspect = results("inspect 4242", processes);
    ASSERT_FALSE(inspect.empty());
    EXPECT_EQ(inspect[0].action, (PaletteAction{PaletteAction::Process{PaletteVerb::inspect, 4242, "Safari"}}));
    EXPECT_EQ(inspect[0].score, 1000);
    EXPECT_EQ(inspect[0].title, "Inspect Safari");
    EXPECT_EQ(inspect[0].subtitle, "PID 4242 \u00B7 12.5% CPU");
    EXPECT_EQ(inspect[0].systemImage, "info.circle");

    // Too large for a port, so a search: the process with that pid leads.
    const auto search = results("70000", processes);
    ASSERT_FALSE(search.empty());
    EXPECT_EQ(search[0].id(), "p-inspect-70000");
    EXPECT_EQ(search[0].score, 1000);
    EXPECT_EQ(search[0].subtitle, "PID 70000");
}

TEST_F(PaletteResults, VerbsOfferOnlyTheProcessesTheyApplyTo)
{
    EXPECT_EQ(paletteResultsIds(results("resume node", processes)), std::vector<std::string>{"p-resume-77"});
    EXPECT_EQ(paletteResultsIds(results("suspend node", processes)), (std::vector<std::string>{"p-suspend-501", "p-suspend-502"}));
    const auto force = results("force quit safari", processes);
    ASSERT_EQ(force.size(), 1u);
    EXPECT_EQ(force[0].title, "Force Quit Safari");
    EXPECT_EQ(force[0].id(), "p-forceQuit-4242");
    EXPECT_EQ(force[0].systemImage, systemImage(PaletteVerb::forceQuit));
}

TEST_F(PaletteResults, PidZeroIsNeverListed)
{
    for (std::string_view query : {"kernel_task", "inspect 0", "kill kernel", "send hup to kernel_task"})
        for (const auto& r : results(query, processes))
            EXPECT_EQ(r.id().find("-0"), std::string::npos) << query << ": " << r.id();
}

TEST_F(PaletteResults, EqualScoresGoBusiestFirstThenLowerPid)
{
    const std::vector<PaletteProcess> nodes{paletteResultsProcess(30, "node"),      paletteResultsProcess(20, "node", 0.0),
                                            paletteResultsProcess(12, "node", 2.0), paletteResultsProcess(11, "node", 2.0),
                                            paletteResultsProcess(40, "node", std::numeric_limits<double>::quiet_NaN()),
                                            paletteResultsProcess(10, "node", 5.0)};
    EXPECT_EQ(paletteResultsIds(PaletteEngine::processResults(PaletteVerb::quit, "node", nodes, 12)),
              (std::vector<std::string>{"p-quit-10", "p-quit-11", "p-quit-12", "p-quit-20", "p-quit-30", "p-quit-40"}));
    EXPECT_EQ(paletteResultsIds(PaletteEngine::processResults(PaletteVerb::quit, "node", nodes, 2)),
              (std::vector<std::string>{"p-quit-10", "p-quit-11"}));
}

TEST_F(PaletteResults, SearchRanksDestinationsAndProcessesTogether)
{
    const auto node = results("node", processes);
    ASSERT_GE(node.size(), 2u);
    EXPECT_EQ(node[0].title, "Go to Projects");
    EXPECT_EQ(node[0].score, 1000);
    EXPECT_EQ(node[0].subtitle, "dev servers, servers");
    EXPECT_EQ(node[1].title, "Inspect node");
    EXPECT_EQ(node[1].score, 1000);

    const auto mem = results("mem", processes);
    ASSERT_FALSE(mem.empty());
    EXPECT_EQ(mem[0].title, "Go to Memory");
    EXPECT_EQ(mem[0].score, 797);
    EXPECT_EQ(mem[0].subtitle, "ram, swap");

    // A keyword with spaces in it offers its place.
    const auto slowed = results("what slowed", processes);
    ASSERT_FALSE(slowed.empty());
    EXPECT_EQ(slowed[0].action, PaletteAction{PaletteAction::Go{D::timeline}});
}

TEST_F(PaletteResults, GoOffersDestinationsOnly)
{
    const auto gpu = results("go to gpu", processes);
    ASSERT_EQ(gpu.size(), 1u);
    EXPECT_EQ(gpu[0].title, "Go to GPU");
    EXPECT_EQ(gpu[0].subtitle, "graphics");
    EXPECT_EQ(gpu[0].score, 1500);
    EXPECT_EQ(gpu[0].id(), "go-gpu");
    EXPECT_EQ(paletteResultsTitles(results("open  Launch Agents ", processes)), std::vector<std::string>{"Go to Launch Agents"});
}

TEST_F(PaletteResults, ADestinationNeedsAScoreOf100)
{
    EXPECT_EQ(PaletteEngine::destinationResult(D::gpu, "  ", 500), std::nullopt);
    EXPECT_EQ(PaletteEngine::destinationResult(D::gpu, "zz", 0), std::nullopt);
    const auto subsequence = PaletteEngine::destinationResult(D::launchAgents, "lgn", 0);
    ASSERT_TRUE(subsequence);
    EXPECT_EQ(subsequence->score, 103);
    EXPECT_EQ(subsequence->subtitle, "daemons, launchd");
}

TEST_F(PaletteResults, SignalResultsKeepTheirProcessScores)
{
    const auto list = results("send hup to 812", processes);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].action, (PaletteAction{PaletteAction::Signal{ProcessSignal::hangup, 812, "nginx"}}));
    EXPECT_EQ(list[0].title, "Send HUP to nginx");
    EXPECT_EQ(list[0].subtitle, "Hangup \u00B7 PID 812");
    EXPECT_EQ(list[0].systemImage, "antenna.radiowaves.left.and.right");
    EXPECT_EQ(list[0].score, 1000);
    EXPECT_EQ(list[0].id(), "s-hangup-812");

    EXPECT_EQ(paletteResultsIds(results("kill -s usr1 node", processes)),
              (std::vector<std::string>{"s-user1-77", "s-user1-501", "s-user1-502"}));
}

TEST_F(PaletteResults, AFilterQueryGivesNoPlainResults)
{
    EXPECT_TRUE(results("cpu>10", processes).empty());
}

TEST_F(PaletteResults, EqualScoresSortByComposedTitleCapitalsFirst)
{
    // "z y" is a subsequence of each name: all score 102.
    const std::vector<PaletteProcess> names{paletteResultsProcess(1, "E\u0301zy"), paletteResultsProcess(2, "Fzy"), paletteResultsProcess(3, "\u00C9zy"),
                                            paletteResultsProcess(4, "bzy"), paletteResultsProcess(5, "Bzy")};
    EXPECT_EQ(paletteResultsIds(results("z y", names)),
              (std::vector<std::string>{"p-inspect-5", "p-inspect-2", "p-inspect-4", "p-inspect-1", "p-inspect-3"}));
}

TEST_F(PaletteResults, SubtitlesFollowTheDisplayUnitsAndNumberStyle)
{
    DisplayUnits::setCurrent(DisplayUnits(CPUScale::perMac, NetworkUnit::bytes, TemperatureUnit::celsius, 4));
    NumberStyle::setCurrent(NumberStyle(",", NumberStyle::defaultByteUnits()));
    const std::vector<PaletteProcess> list{paletteResultsProcess(4242, "Safari", 12.5), paletteResultsProcess(7, "Sandbox", -3.0),
                                           paletteResultsProcess(8, "Sampler", std::numeric_limits<double>::infinity())};
    EXPECT_EQ(results("inspect 4242", list)[0].subtitle, "PID 4242 \u00B7 3,1% CPU");
    const auto all = PaletteEngine::processResults(PaletteVerb::inspect, "sa", list, 12);
    std::vector<std::string> subtitles;
    for (const auto& r : all) subtitles.push_back(r.subtitle);
    // A figure that is not finite ranks as the highest and shows as unknown.
    EXPECT_EQ(subtitles, (std::vector<std::string>{"PID 4242 \u00B7 3,1% CPU", "PID 8 \u00B7 \u2014% CPU",
                                                   "PID 7 \u00B7 0,0% CPU"}));
}

class PaletteFilterResults : public PaletteResults {
protected:
    std::vector<ProcessRow> rows{
        RowBuilder(4242, "Safari").cpu(12.5).footprint(1572864).resident(9),
        RowBuilder(100, "node").cpu(40).resident(2048).user(501, "dev").path("/usr/local/bin/node"),
        RowBuilder(101, "node").cpu(40).user(501, "dev"),
        RowBuilder(7, "idle").user(501, "dev"),
        RowBuilder(0, "kernel_task").cpu(90),
        RowBuilder(300, "Caf\u00E9 Helper").cpu(20).user(0, "root"),
    };
};

TEST_F(PaletteFilterResults, TermsSelectRowsBusiestFirst)
{
    const auto list = PaletteEngine::filterResults("cpu>10", rows, {}, 12);
    EXPECT_EQ(paletteResultsIds(list),
              (std::vector<std::string>{"p-inspect-101", "p-inspect-100", "p-inspect-300", "p-inspect-4242"}));
    std::vector<int> scores;
    for (const auto& r : list) scores.push_back(r.score);
    EXPECT_EQ(scores, (std::vector<int>{1000, 999, 998, 997}));
    EXPECT_EQ(list[3].title, "Inspect Safari");
    EXPECT_EQ(list[3].subtitle, "PID 4242 \u00B7 12.5% CPU \u00B7 1.5 MB");
    EXPECT_EQ(list[1].subtitle, "PID 100 \u00B7 40.0% CPU \u00B7 2 KB");
    EXPECT_EQ(list[0].subtitle, "PID 101 \u00B7 40.0% CPU \u00B7 \u2014");
    EXPECT_EQ(paletteResultsIds(PaletteEngine::filterResults("cpu>10", rows, {}, 1)), std::vector<std::string>{"p-inspect-101"});
}

TEST_F(PaletteFilterResults, FreeTextMatchesPidNameUserOrPath)
{
    const auto ofDev = PaletteEngine::filterResults("cpu<100 dev", rows, {}, 12);
    EXPECT_EQ(paletteResultsIds(ofDev), (std::vector<std::string>{"p-inspect-101", "p-inspect-100"}));
    EXPECT_EQ(paletteResultsIds(PaletteEngine::filterResults("cpu>1 local", rows, {}, 12)),
              std::vector<std::string>{"p-inspect-100"});
    EXPECT_EQ(paletteResultsIds(PaletteEngine::filterResults("cpu>1 CAFE", rows, {}, 12)), std::vector<std::string>{"p-inspect-300"});
    EXPECT_EQ(paletteResultsIds(PaletteEngine::filterResults("cpu>1 42", rows, {}, 12)), std::vector<std::string>{"p-inspect-4242"});
}

TEST_F(PaletteFilterResults, RowsWithoutAFigureComeLastWithAPlaceholder)
{
    const auto list = PaletteEngine::filterResults("user:dev", rows, {}, 12);
    EXPECT_EQ(paletteResultsIds(list), (std::vector<std::string>{"p-inspect-101", "p-inspect-100", "p-inspect-7"}));
    EXPECT_EQ(list[2].subtitle, "PID 7 \u00B7 \u2014% CPU \u00B7 \u2014");
}

}  // namespace
}  // namespace zentrol
