// Stand-in for /usr/bin/osascript: runs the one statement Zentrol sends,
// `do shell script "LINE" … with administrator privileges`, as
// `pkexec /bin/sh -c LINE`, and answers the way osascript does: the
// script's result on standard output, errors as
// "0:N: execution error: MESSAGE (NUMBER)" on standard error with status 1.
// A dismissed authentication dialog (pkexec's 126) is "User canceled. (-128)".

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "core/common/Utf8.h"
#include "platform/tools/ShellScriptStatement.h"
#include "zentrol/platform/ToolRunner.h"
#include "platform/linux/LinuxToolRunner.h"

namespace {

using zentrol::ShellScriptStatement;
using zentrol::ToolRequest;
using zentrol::ToolResult;

constexpr int pkexecDismissed = 126;
constexpr int userCanceled = -128;
constexpr int syntaxErrorNumber = -2740;
constexpr int notStartedNumber = -10004;  // a privilege violation

void write(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

// The character range osascript reports: the whole one-statement script.
std::string range(std::string_view script) { return fmt::format("0:{}", zentrol::Utf8::decode(script).size()); }

int fail(std::string_view script, std::string_view kind, std::string_view message, int number)
{
    write(stderr, fmt::format("{}: {}: {} ({})\n", range(script), kind, message, number));
    return 1;
}

// do shell script drops one final line feed and, unless told otherwise,
// turns the rest into carriage returns.
std::string scriptText(std::string text, bool alteringLineEndings)
{
    if (text.ends_with('\n')) text.pop_back();
    if (alteringLineEndings)
        for (char& c : text)
            if (c == '\n') c = '\r';
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> lines;
    for (int k = 1; k < argc; ++k) {
        if (std::string_view(argv[k]) == "-e" && k + 1 < argc) {
            lines.emplace_back(argv[++k]);
        } else {
            write(stderr, "usage: osascript -e statement\n");
            return 1;
        }
    }
    if (lines.empty()) {
        write(stderr, "usage: osascript -e statement\n");
        return 1;
    }
    std::string script;
    for (const auto& line : lines) script += (script.empty() ? "" : "\n") + line;

    const auto statement = ShellScriptStatement::parse(script);
    if (!statement)
        return fail(script, "syntax error", "This osascript runs only one “do shell script” statement.",
                    syntaxErrorNumber);

    ToolRequest request;
    if (statement->administratorPrivileges) {
        request.path = "pkexec";
        request.arguments = {"/bin/sh", "-c", statement->line};
    } else {
        request.path = "/bin/sh";
        request.arguments = {"-c", statement->line};
    }
    // osascript has no time limit of its own; its caller's ends this whole
    // group, the authentication dialog included.
    request.timeoutSeconds = 1e9;
    request.ownProcessGroup = false;
    const ToolResult result = zentrol::LinuxToolRunner::shared().run(request);

    if (result.status == ToolResult::Status::failedToStart)
        return fail(script, "execution error", result.failureSentence(request.path), notStartedNumber);
    if (statement->administratorPrivileges && result.status == ToolResult::Status::exited &&
        result.exitCode == pkexecDismissed)
        return fail(script, "execution error", "User canceled.", userCanceled);
    if (!result.succeeded()) {
        std::string message = scriptText(result.standardError, statement->alteringLineEndings);
        if (message.empty()) message = "The command exited with a non-zero status.";
        const int number = result.status == ToolResult::Status::exited ? result.exitCode : 128 + result.signal;
        return fail(script, "execution error", message, number);
    }
    write(stdout, scriptText(result.standardOutput, statement->alteringLineEndings) + "\n");
    return 0;
}
