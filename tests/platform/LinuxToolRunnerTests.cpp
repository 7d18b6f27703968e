#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"
#include "zentrol/platform/ToolRunner.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {
namespace {

ToolResult run(std::string path, std::vector<std::string> args, double timeout = 10)
{
    ToolRequest request;
    request.path = std::move(path);
    request.arguments = std::move(args);
    request.timeoutSeconds = timeout;
    request.terminateGraceSeconds = 0.3;
    return LinuxToolRunner::shared().run(request);
}

TEST(LinuxToolRunner, CapturesBothStreamsAndTheExitStatus)
{
    const auto r = run("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(r.status, ToolResult::Status::exited);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.standardOutput, "out\n");
    EXPECT_EQ(r.standardError, "err\n");
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.failureSentence("sh"), "sh exited with status 3.");
}

TEST(LinuxToolRunner, ArgumentsAreNeverInterpretedByAShell)
{
    const auto r = run("/bin/echo", {"$(id)", "; rm -rf /", "a b"});
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput, "$(id) ; rm -rf / a b\n");
}

TEST(LinuxToolRunner, StandardInputIsEmpty)
{
    const auto r = run("/bin/cat", {}, 5);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput, "");
}

TEST(LinuxToolRunner, LargeOutputOnBothStreamsDoesNotDeadlock)
{
    const auto r = run("/bin/sh", {"-c", "head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2"});
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput.size(), 3000000u);
    EXPECT_EQ(r.standardError.size(), 3000000u);
}

TEST(LinuxToolRunner, OutputBeyondTheCapIsDropped)
{
    ToolRequest request{"/bin/sh", {"-c", "head -c 100000 /dev/zero"}};
    request.maxOutputBytes = 1000;
    const auto r = LinuxToolRunner::shared().run(request);
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput.size(), 1000u);
    EXPECT_TRUE(r.outputTruncated);
}

TEST(LinuxToolRunner, ASignalledProgramIsReportedAsSuch)
{
    const auto r = run("/bin/sh", {"-c", "kill -TERM $$"});
    EXPECT_EQ(r.status, ToolResult::Status::signaled);
    EXPECT_EQ(r.signal, SIGTERM);
}

TEST(LinuxToolRunner, AMissingProgramFailsToStart)
{
    const auto r = run("/nonexistent/tool", {});
    EXPECT_EQ(r.status, ToolResult::Status::failedToStart);
    EXPECT_EQ(r.spawnError, ENOENT);
    EXPECT_NE(r.failureSentence("tool").find("couldn’t be started"), std::string::npos);
}

TEST(LinuxToolRunner, ATimeOutEndsTheWholeProcessGroup)
{
    test::TempDir dir;
    const auto marker = dir.file("survived");
    // The grandchild would write the marker if it outlived the time-out.
    const auto r = run("/bin/sh", {"-c", "(sleep 1; touch " + marker + ") & sleep 30"}, 0.3);
    EXPECT_EQ(r.status, ToolResult::Status::timedOut);
    EXPECT_LT(r.durationSeconds, 5);
    ::usleep(1'500'000);
    EXPECT_EQ(::access(marker.c_str(), F_OK), -1) << "the grandchild outlived the time-out";
}

TEST(LinuxToolRunner, AGrandchildHoldingTheOutputOpenCannotHoldTheCaller)
{
    // The program exits at once; its grandchild keeps stdout open.
    const auto r = run("/bin/sh", {"-c", "echo hi; sleep 30 &"}, 0.5);
    EXPECT_LT(r.durationSeconds, 3);
    EXPECT_EQ(r.standardOutput, "hi\n");
}

TEST(LinuxToolRunner, ATermIgnoringProgramGetsKilled)
{
    const auto r = run("/bin/sh", {"-c", "trap '' TERM; while :; do sleep 0.05; done"}, 0.3);
    EXPECT_EQ(r.status, ToolResult::Status::timedOut);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_LT(r.durationSeconds, 3);
}

TEST(LinuxToolRunner, AProgramMayShareTheCallersProcessGroup)
{
    // Field 5 of /proc/PID/stat is the process group.
    ToolRequest request{"/bin/sh", {"-c", "echo $$; cut -d' ' -f5 /proc/$$/stat"}};
    const auto own = LinuxToolRunner::shared().run(request);
    const auto pid = own.standardOutput.substr(0, own.standardOutput.find('\n'));
    EXPECT_EQ(own.standardOutput, pid + "\n" + pid + "\n") << "a group of its own";

    request.ownProcessGroup = false;
    const auto shared = LinuxToolRunner::shared().run(request);
    EXPECT_NE(shared.standardOutput.find("\n" + std::to_string(::getpgrp()) + "\n"), std::string::npos)
        << shared.standardOutput;

    request.arguments = {"-c", "trap '' TERM; while :; do sleep 0.05; done"};
    request.timeoutSeconds = 0.3;
    request.terminateGraceSeconds = 0.3;
    const auto ended = LinuxToolRunner::shared().run(request);
    EXPECT_EQ(ended.status, ToolResult::Status::timedOut) << "the time-out still ends the program alone";
    EXPECT_EQ(ended.signal, SIGKILL);
}

TEST(LinuxToolRunner, EnvironmentAndWorkingFolder)
{
    test::TempDir dir;
    ToolRequest request{"/bin/sh", {"-c", "echo $ZZ; pwd"}};
    request.environment = std::vector<std::string>{"ZZ=42", "PATH=/usr/bin:/bin"};
    request.workingDirectory = dir.path();
    const auto r = LinuxToolRunner::shared().run(request);
    EXPECT_EQ(r.standardOutput, "42\n" + dir.path() + "\n");
}

}  // namespace
}  // namespace zentrol
