#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/traffic/NetworkSetupCommands.h"
#include "tests/support/TestSupport.h"
#include "platform/tools/ShellScriptStatement.h"
#include "zentrol/platform/ToolRunner.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {
namespace {

using Commands = NetworkSetupCommands::CommandList;

const std::string prompt =
    "Zentrol wants to point “Wi-Fi” at its local debugging proxy (127.0.0.1:9093). The previous settings are "
    "restored when you stop capture.";

TEST(ShellScriptStatement, ReadsWhatTheCommandBuilderWrites)
{
    const Commands commands = NetworkSetupCommands::apply("Bob's \"Wi-Fi\" \\ $HOME", "127.0.0.1", 9093);
    const auto statement = ShellScriptStatement::parse(NetworkSetupCommands::administratorScript(commands, prompt));
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->line, NetworkSetupCommands::shellCommand(commands));
    EXPECT_EQ(statement->prompt, prompt);
    EXPECT_TRUE(statement->administratorPrivileges);
    const auto quoted = ShellScriptStatement::parse(
        NetworkSetupCommands::administratorScript({{"x"}}, "a \"quoted\" \\ prompt"));
    EXPECT_EQ(quoted->prompt, "a \"quoted\" \\ prompt");
}

TEST(ShellScriptStatement, Forms)
{
    EXPECT_EQ(ShellScriptStatement::parse(R"(do shell script "ls")"), (ShellScriptStatement{"ls", std::nullopt, false, true}));
    EXPECT_EQ(ShellScriptStatement::parse(" DO  Shell\tSCRIPT \"a\\nb\\t\" with administrator privileges with prompt \"p\" "),
              (ShellScriptStatement{"a\nb\t", "p", true, true}));
    EXPECT_EQ(ShellScriptStatement::parse(R"(do shell script "x" without altering line endings)"),
              (ShellScriptStatement{"x", std::nullopt, false, false}));
    for (const char* bad : {"", "display dialog \"x\"", "do shell script", "do shell script x",
                            R"(do shell script "unterminated)", R"(do shell script "bad \q escape")",
                            R"(do shell script "x" with prompt)", R"(do shell script "x" with administrator)",
                            R"(do shell script "x" with prompt "a" with prompt "b")",
                            R"(do shell script "x" & "y")", R"(do shellscript "x")",
                            R"(do shell script "x" with administrator privilegesX)"})
        EXPECT_EQ(ShellScriptStatement::parse(bad), std::nullopt) << bad;
}

// Runs the built stand-in with a fake pkexec first on PATH. The fake logs
// its arguments and then does what FAKE_PKEXEC says: "run" the program it
// was given, or exit with that status.
class OsascriptStandIn : public testing::Test {
protected:
    void SetUp() override
    {
        makeScript("bin/pkexec", "#!/bin/sh\n"
                                 "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_LOG\"\n"
                                 "[ \"$FAKE_PKEXEC\" = run ] && exec \"$@\"\n"
                                 "[ \"$FAKE_PKEXEC\" = hang ] && { sleep 1; touch \"$FAKE_LOG.late\"; }\n"
                                 "exit \"$FAKE_PKEXEC\"\n");
        // Stands in for networksetup inside the shell line: prints its
        // arguments one a line, fails on "-fail".
        makeScript("networksetup", "#!/bin/sh\n"
                                   "[ \"$1\" = -fail ] && { echo '** Error: The parameters were not valid.' >&2; exit 4; }\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
    }

    void makeScript(const std::string& name, const std::string& text)
    {
        test::writeFile(dir.file(name), text);
        ::chmod(dir.file(name).c_str(), 0755);
    }

    ToolResult osascript(const std::string& script, const std::string& pkexecBehaviour, double timeout = 20)
    {
        ToolRequest request{std::string(ZENTROL_BUNDLE_OUTPUT) + "/Helpers/tools/osascript", {"-e", script}};
        request.environment = std::vector<std::string>{"PATH=" + dir.file("bin") + ":/usr/bin:/bin",
                                                       "FAKE_LOG=" + log(), "FAKE_PKEXEC=" + pkexecBehaviour};
        request.timeoutSeconds = timeout;
        request.terminateGraceSeconds = 0.5;
        return LinuxToolRunner::shared().run(request);
    }

    std::string log() const { return dir.file("pkexec.log"); }
    std::string tool() const { return dir.file("networksetup"); }

    test::TempDir dir;
};

TEST_F(OsascriptStandIn, RunsTheShellLineThroughPkexec)
{
    const Commands commands = NetworkSetupCommands::apply("Bob's \"Wi-Fi\"", "127.0.0.1", 9093);
    const std::string line = NetworkSetupCommands::shellCommand(commands, tool());
    const ToolResult result = osascript(NetworkSetupCommands::administratorScript(commands, prompt, tool()), "run");
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(test::readFile(log()), "/bin/sh\n-c\n" + line + "\n") << "pkexec gets the line byte for byte";
    EXPECT_EQ(result.standardOutput,
              "-setwebproxy\rBob's \"Wi-Fi\"\r127.0.0.1\r9093\r-setsecurewebproxy\rBob's \"Wi-Fi\"\r127.0.0.1\r9093\n")
        << "the result, its line feeds turned into returns as do shell script does";
}

TEST_F(OsascriptStandIn, ADismissedPromptIsUserCanceled)
{
    const std::string script = NetworkSetupCommands::administratorScript({{"-setwebproxystate", "Wi-Fi", "off"}}, prompt);
    const ToolResult result = osascript(script, "126");
    EXPECT_EQ(result.status, ToolResult::Status::exited);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardOutput.empty());
    EXPECT_TRUE(result.standardError.ends_with(": execution error: User canceled. (-128)\n")) << result.standardError;
    EXPECT_TRUE(result.standardError.starts_with("0:")) << result.standardError;
}

TEST_F(OsascriptStandIn, AFailingCommandReportsItsErrorAndStatus)
{
    const std::string script = NetworkSetupCommands::administratorScript({{"-fail"}}, prompt, tool());
    const ToolResult result = osascript(script, "run");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.ends_with(": execution error: ** Error: The parameters were not valid. (4)\n"))
        << result.standardError;

    const ToolResult refused = osascript(script, "127");
    EXPECT_TRUE(refused.standardError.ends_with(": execution error: The command exited with a non-zero status. (127)\n"))
        << refused.standardError;
}

TEST_F(OsascriptStandIn, WithoutAdministratorPrivilegesNoPromptIsAsked)
{
    const ToolResult result = osascript("do shell script \"printf '%s' \\\"$0\\\"\"", "126");
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardOutput, "/bin/sh\n");
    EXPECT_NE(::access(log().c_str(), F_OK), 0) << "pkexec was not run";
}

TEST_F(OsascriptStandIn, OtherScriptsAreSyntaxErrors)
{
    const ToolResult result = osascript("display dialog \"hello\"", "run");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.standardError.find("syntax error"), std::string::npos) << result.standardError;
    EXPECT_NE(::access(log().c_str(), F_OK), 0);
}

TEST_F(OsascriptStandIn, EndingItEndsThePrompt)
{
    // The caller's time-out ends osascript's process group; pkexec is in
    // it, so nothing runs after the caller has given up.
    const ToolResult result = osascript(NetworkSetupCommands::administratorScript({{"x"}}, prompt), "hang", 0.3);
    EXPECT_EQ(result.status, ToolResult::Status::timedOut);
    ::usleep(1'500'000);
    EXPECT_NE(::access((log() + ".late").c_str(), F_OK), 0) << "pkexec outlived osascript";
}

}  // namespace
}  // namespace zentrol
