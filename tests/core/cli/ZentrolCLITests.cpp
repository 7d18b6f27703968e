#include <gtest/gtest.h>

#include <algorithm>

#include "core/cli/ZentrolCLI.h"
#include "core/common/TextSplit.h"

namespace zentrol {
namespace {

// 2026-03-01 14:30:00 UTC.
const Date now = Date::fromTimeIntervalSince1970(1'772'375'400);

std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> out;
    for (auto word : TextSplit::split(line, " ", TextSplit::Empty::drop)) out.emplace_back(word);
    return out;
}

Expected<CLIInvocation, CLIUsageError> parse(std::string_view line) { return ZentrolCLI::parse(words(line), now, "UTC"); }

CLICommand command(std::string_view line)
{
    const auto result = parse(line);
    EXPECT_TRUE(result) << line << ": " << (result ? "" : result.error().message);
    return result ? result->command : CLICommand{CLICommand::Version{}};
}

std::string failure(std::string_view line)
{
    const auto result = parse(line);
    EXPECT_FALSE(result) << line;
    return result ? "" : result.error().message;
}

TEST(ZentrolCLI, UsageAndExitCodeTexts)
{
    const std::string& usage = ZentrolCLI::usage();
    EXPECT_EQ(usage.size(), 1199u);
    EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 20);
    EXPECT_FALSE(usage.ends_with('\n'));
    // Every description starts in the 34th column.
    EXPECT_NE(usage.find("\n  status                         Health sentence"), std::string::npos);
    EXPECT_NE(usage.find("\n                                 Summary and busiest apps over a range\n"), std::string::npos);

    const std::string& codes = ZentrolCLI::exitCodesHelp();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), '\n'), 5);
    EXPECT_TRUE(codes.starts_with("Exit codes:\n  0   Success."));
    EXPECT_TRUE(codes.ends_with("  69  stop: refused, declined or failed."));
}

TEST(ZentrolCLI, HelpAndVersion)
{
    const CLICommand help{CLICommand::Help{}};
    const CLICommand version{CLICommand::Version{}};
    for (const char* line : {"", "--json", "-h", "--help"}) EXPECT_EQ(command(line), help) << line;
    for (const char* line : {"--version", "-V", "--version --help", "version extra"})
        EXPECT_EQ(command(line), version) << line;
    EXPECT_EQ(command("status --version"), CLICommand{CLICommand::Status{}});

    const auto topic = [](std::string_view line) { return command(line).as<CLICommand::Help>()->topic; };
    EXPECT_EQ(topic("help exit-codes"), "exit-codes");
    EXPECT_EQ(topic("HELP Top"), "Top");
    EXPECT_EQ(topic("top --help"), "top");
    EXPECT_EQ(topic("help a b"), "a");
    EXPECT_EQ(topic("frobnicate --help"), "frobnicate") << "help on any word, tested for nothing";
    EXPECT_EQ(topic("help"), std::nullopt);

    const auto json = parse("help --json");
    ASSERT_TRUE(json);
    EXPECT_TRUE(json->json);
}

TEST(ZentrolCLI, Commands)
{
    struct Case {
        const char* line;
        CLICommand expected;
    };
    const std::vector<Case> cases{
        {"STATUS", {CLICommand::Status{}}},
        {"-- status", {CLICommand::Status{}}},
        {"Top MEM 5", {CLICommand::Top{CLITopMetric::memory, 5, false}}},
        {"top 5 mem", {CLICommand::Top{CLITopMetric::memory, 5, false}}},
        {"top", {CLICommand::Top{CLITopMetric::cpu, 10, false}}},
        {"top 5 disk --processes", {CLICommand::Top{CLITopMetric::disk, 5, true}}},
        {"top +7", {CLICommand::Top{CLITopMetric::cpu, 7, false}}},
        {"port 3000", {CLICommand::Port{3000}}},
        {"port :5432", {CLICommand::Port{5432}}},
        {"port localhost:8080", {CLICommand::Port{8080}}},
        {"ports", {CLICommand::Ports{false}}},
        {"ports --udp", {CLICommand::Ports{true}}},
        {"projects", {CLICommand::Projects{}}},
        {"check", {CLICommand::Check{}}},
        {"inspect 0", {CLICommand::Inspect{CLITarget::pid(0)}}},
        {"inspect 812", {CLICommand::Inspect{CLITarget::pid(812)}}},
        {"inspect -7", {CLICommand::Inspect{CLITarget::name("-7")}}},
        {"inspect 99999999999", {CLICommand::Inspect{CLITarget::name("99999999999")}}},
        {"inspect Safari extra", {CLICommand::Inspect{CLITarget::name("Safari extra")}}},
        {"inspect 12 34", {CLICommand::Inspect{CLITarget::name("12 34")}}},
        {"stop 12 -f -y", {CLICommand::Stop{12, true, true}}},
        {"kill 42", {CLICommand::Stop{42, false, false}}},
        {"QUIT 7 --yes", {CLICommand::Stop{7, false, true}}},
        {"history --at=14:02", {CLICommand::History{CLIHistoryQuery::at(now.addingTimeInterval(-28 * 60))}}},
        {"history --at 14:02", {CLICommand::History{CLIHistoryQuery::at(now.addingTimeInterval(-28 * 60))}}},
        {"history", {CLICommand::History{CLIHistoryQuery::range(now.addingTimeInterval(-3600), now)}}},
        {"history --from -2h", {CLICommand::History{CLIHistoryQuery::range(now.addingTimeInterval(-7200), now)}}},
        {"history --from -2h --to -1h",
         {CLICommand::History{CLIHistoryQuery::range(now.addingTimeInterval(-7200), now.addingTimeInterval(-3600))}}},
    };
    for (const auto& c : cases) EXPECT_EQ(command(c.line), c.expected) << c.line;

    const auto json = parse("--json ports");
    ASSERT_TRUE(json);
    EXPECT_TRUE(json->json);
    EXPECT_FALSE(parse("ports")->json);
}

TEST(ZentrolCLI, UsageErrors)
{
    struct Case {
        const char* line;
        const char* message;
    };
    const std::vector<Case> cases{
        {"top 0", "N must be between 1 and 100."},
        {"top 101", "N must be between 1 and 100."},
        {"top -5", "N must be between 1 and 100."},
        {"top cpu memory", "Unexpected argument memory. Try zentrol top memory 5."},
        {"top 5 6", "Unexpected argument 6. Try zentrol top memory 5."},
        {"top 12345678901234567890", "Unexpected argument 12345678901234567890. Try zentrol top memory 5."},
        {"status extra", "Unexpected argument extra."},
        {"status -- --json", "Unexpected argument --json."},
        {"ports --udp -f", "--force doesn't apply to zentrol ports."},
        {"kill 42 --udp", "--udp doesn't apply to zentrol kill."},
        {"history --processes --at 9:00", "--processes doesn't apply to zentrol history."},
        {"status --to 9:00 --yes --at 8:00", "--at doesn't apply to zentrol status."},
        {"--processes=1", "Unknown option --processes=1. See zentrol --help."},
        {"--json=1", "Unknown option --json=1. See zentrol --help."},
        {"history --at", "--at needs a value."},
        {"history --at --json", "Couldn't read the time \"--json\". Try 14:02, yesterday 9:30 or -2h."},
        {"--help -x", "Unknown option -x. See zentrol --help."},
        {"-x --help", "Unknown option -x. See zentrol --help."},
        {"--help --at", "--at needs a value."},
        {"history -2h", "Unknown option -2h. See zentrol --help."},
        {"frobnicate 1 2", "Unknown command frobnicate. See zentrol --help."},
        {"FROBNICATE --udp", "Unknown command frobnicate. See zentrol --help."},
        {"history --at 14:02 --to 15:00", "Use either --at or --from/--to."},
        {"history --at never --to 15:00", "Couldn't read the time \"never\". Try 14:02, yesterday 9:30 or -2h."},
        {"history --from 10:00 --to 10:00", "--from must be before --to."},
        {"history --to -2h", "--from must be before --to."},
        {"history extra", "Unexpected argument extra."},
        {"stop", "Which process? Try zentrol stop 4242."},
        {"stop 0", "stop takes a process id (see zentrol top --processes)."},
        {"stop abc", "stop takes a process id (see zentrol top --processes)."},
        {"stop 3000000000", "stop takes a process id (see zentrol top --processes)."},
        {"quit 12 13", "Unexpected argument 13."},
        {"port", "Which port? Try zentrol port 3000."},
        {"port 70000", "70000 isn't a port number (1–65535)."},
        {"port 0", "0 isn't a port number (1–65535)."},
        {"port 1 2", "Unexpected argument 2."},
        {"inspect", "Which process? Try zentrol inspect 123 or zentrol inspect Safari."},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.line), c.message) << c.line;
}

TEST(ZentrolCLI, OptionsEndAndNegativeNumbers)
{
    EXPECT_EQ(command("inspect -- --json"), CLICommand{CLICommand::Inspect{CLITarget::name("--json")}});
    EXPECT_EQ(command("inspect -:30"), CLICommand{CLICommand::Inspect{CLITarget::name("-:30")}});
    // A lone "-" and an empty argument are positional too.
    EXPECT_EQ(command("inspect -"), CLICommand{CLICommand::Inspect{CLITarget::name("-")}});
    const auto empty = ZentrolCLI::parse({"inspect", "", "x"}, now, "UTC");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->command, CLICommand{CLICommand::Inspect{CLITarget::name(" x")}});
    // A later value replaces an earlier one.
    EXPECT_EQ(command("history --at 9:00 --at 14:02"),
              CLICommand{CLICommand::History{CLIHistoryQuery::at(now.addingTimeInterval(-28 * 60))}});
}

TEST(ZentrolCLI, NeedsSnapshot)
{
    EXPECT_TRUE(command("status").needsSnapshot());
    EXPECT_TRUE(command("stop 5").needsSnapshot());
    EXPECT_FALSE(command("history").needsSnapshot());
    EXPECT_FALSE(command("help").needsSnapshot());
    EXPECT_FALSE(command("version").needsSnapshot());
}

TEST(ZentrolCLI, ExitCodes)
{
    EXPECT_EQ(cliExitCodeFromRaw(64), CLIExitCode::usage);
    EXPECT_EQ(cliExitCodeFromRaw(69), CLIExitCode::refused);
    EXPECT_EQ(cliExitCodeFromRaw(3), std::nullopt);
    EXPECT_EQ(rawValue(CLIExitCode::critical), 2);
}

TEST(ZentrolCLI, AffirmativeAnswers)
{
    for (const char* yes : {"y", "Y", "yes", "YeS", "  yes \n", "y\r\n"}) EXPECT_TRUE(ZentrolCLI::isAffirmative(std::string(yes))) << yes;
    for (const char* no : {"", "n", "ye", "yess", "yes please", "no"})
        EXPECT_FALSE(ZentrolCLI::isAffirmative(std::string(no))) << no;
    EXPECT_FALSE(ZentrolCLI::isAffirmative(std::nullopt));
}

}  // namespace
}  // namespace zentrol
