#include <gtest/gtest.h>

#include <csignal>

#include "core/process/ProcessSignal.h"

namespace zentrol {
namespace {

const auto mac = ProcessSignalProfile::macOSProfile();
const auto here = ProcessSignalProfile::linuxProfile();
constexpr auto program = ProcessSafety::Runs::program;
constexpr auto kernel = ProcessSafety::Runs::kernelCode;

struct ParseCase {
    const char* text;
    std::optional<ProcessSignal> expected;
};

class SignalParsing : public testing::TestWithParam<ParseCase> {};

TEST_P(SignalParsing, ReadsNamesTitlesAndTheMacsNumbers)
{
    EXPECT_EQ(parseProcessSignal(GetParam().text, mac), GetParam().expected) << "text: \"" << GetParam().text << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SignalParsing,
    testing::Values(ParseCase{"HUP", ProcessSignal::hangup}, ParseCase{"hup", ProcessSignal::hangup},
                    ParseCase{"SIGHUP", ProcessSignal::hangup}, ParseCase{"-SIGHUP", ProcessSignal::hangup},
                    ParseCase{"-hup", ProcessSignal::hangup}, ParseCase{" Hangup\t", ProcessSignal::hangup},
                    ParseCase{"1", ProcessSignal::hangup}, ParseCase{"sigusr1", ProcessSignal::user1},
                    ParseCase{"user defined 1", ProcessSignal::user1}, ParseCase{"USER1", ProcessSignal::user1},
                    ParseCase{"30", ProcessSignal::user1}, ParseCase{"Information Request", ProcessSignal::info},
                    ParseCase{"29", ProcessSignal::info}, ParseCase{"+2", ProcessSignal::interrupt},
                    ParseCase{"-2", ProcessSignal::interrupt}, ParseCase{"9", std::nullopt},
                    ParseCase{"15", std::nullopt}, ParseCase{"kill", std::nullopt},
                    ParseCase{"sigterm", std::nullopt}, ParseCase{"--hup", std::nullopt},
                    ParseCase{"-", std::nullopt}, ParseCase{"sig", std::nullopt}, ParseCase{"", std::nullopt},
                    ParseCase{"--2", std::nullopt}, ParseCase{"+-2", std::nullopt},
                    ParseCase{"99999999999", std::nullopt}, ParseCase{"hup\n", std::nullopt}));

TEST(ProcessSignal, TypedNumbersAreReadInTheRunningSystemsNumbering)
{
    EXPECT_EQ(parseProcessSignal("10", here), ProcessSignal::user1);
    EXPECT_EQ(parseProcessSignal("12", here), ProcessSignal::user2);
    EXPECT_EQ(parseProcessSignal("30", here), std::nullopt) << "30 is SIGPWR here";
    EXPECT_EQ(parseProcessSignal("29", here), std::nullopt) << "29 is SIGIO here";
    EXPECT_EQ(parseProcessSignal("info", here), ProcessSignal::info) << "names still parse";
}

TEST(ProcessSignal, DeliveryGoesByNameThroughSignalH)
{
    EXPECT_EQ(here.number(ProcessSignal::user1), SIGUSR1);
    EXPECT_EQ(here.number(ProcessSignal::user1), 10);
    EXPECT_EQ(here.number(ProcessSignal::user2), SIGUSR2);
    EXPECT_EQ(here.number(ProcessSignal::hangup), SIGHUP);
    EXPECT_EQ(here.number(ProcessSignal::abort), SIGABRT);
    EXPECT_EQ(here.number(ProcessSignal::info), std::nullopt);
    EXPECT_EQ(&ProcessSignalProfile::current(), &ProcessSignalProfile::current());
    EXPECT_EQ(ProcessSignalProfile::current().numbers, here.numbers);
    // The Mac's numbers stay as data.
    EXPECT_EQ(mac.number(ProcessSignal::user1), 30);
    EXPECT_EQ(mac.number(ProcessSignal::info), 29);
}

TEST(ProcessSignal, TextsAndDefaults)
{
    EXPECT_EQ(rawValue(ProcessSignal::user2), "user2");
    EXPECT_EQ(fromRawValue<ProcessSignal>("abort"), ProcessSignal::abort);
    EXPECT_EQ(fromRawValue<ProcessSignal>("Abort"), std::nullopt);
    EXPECT_EQ(shortName(ProcessSignal::quit), "QUIT");
    EXPECT_EQ(title(ProcessSignal::info), "Information Request");
    EXPECT_EQ(explanation(ProcessSignal::quit), "Asks the program to quit and write a core dump if it's set up to.");
    EXPECT_FALSE(endsByDefault(ProcessSignal::info));
    EXPECT_TRUE(endsByDefault(ProcessSignal::hangup));
}

TEST(ProcessSignal, RefusalsFollowTheSafetyRulesFirst)
{
    EXPECT_EQ(processSignalRefusal(1, "systemd", program, 501, 501, 4000), "systemd is part of the operating system.");
    EXPECT_EQ(processSignalRefusal(0, "kernel", program, 0, 501, 4000), "kernel is part of the operating system.");
    EXPECT_EQ(processSignalRefusal(4000, "Zentrol", program, 501, 501, 4000), "Use Quit Zentrol instead.");
    EXPECT_EQ(processSignalRefusal(88, "loginwindow", program, 501, 501, 4000, ProcessSafety::Profile::macOSProfile()),
              "Quitting loginwindow would log you out.");
    EXPECT_EQ(processSignalRefusal(88, "gnome-shell", program, 501, 501, 4000), "Quitting gnome-shell would log you out.");
    EXPECT_EQ(processSignalRefusal(88, "postgres", program, 70, 501, 4000), "postgres belongs to another user or the system.");
    EXPECT_EQ(processSignalRefusal(88, "python3", program, 501, 501, 4000), std::nullopt);
    // A kernel thread is the system's before it is another user's.
    EXPECT_EQ(processSignalRefusal(24, "kworker/R-sync_wq", kernel, 0, 501, 4000),
              "kworker/R-sync_wq is part of the operating system.");
    EXPECT_EQ(processSignalRefusal(2, "kthreadd", kernel, 0, 0, 4000), "kthreadd is part of the operating system.");
}

TEST(ProcessSignal, AMissingSignalIsRefusedWithAReason)
{
    const auto reason = here.unavailableReason(ProcessSignal::info);
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, "This system has no SIGINFO, so Information Request can’t be sent.");
    EXPECT_EQ(processSignalRefusal(ProcessSignal::info, here, 88, "python3", program, 501, 501, 4000), reason);
    EXPECT_EQ(processSignalRefusal(ProcessSignal::info, mac, 88, "python3", program, 501, 501, 4000), std::nullopt);
    EXPECT_EQ(processSignalRefusal(ProcessSignal::user1, here, 88, "python3", program, 501, 501, 4000), std::nullopt);
    EXPECT_EQ(processSignalRefusal(ProcessSignal::info, here, 1, "systemd", program, 0, 501, 4000),
              "systemd is part of the operating system.");
}

}  // namespace
}  // namespace zentrol
