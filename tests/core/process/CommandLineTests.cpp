#include <gtest/gtest.h>

#include "core/process/ProcArgs.h"
#include "core/process/SecretRedactor.h"
#include "core/process/ShellQuote.h"

namespace zentrol {
namespace {

const std::string M(SecretRedactor::mask);

std::string area(int32_t count, std::string_view rest)
{
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((static_cast<uint32_t>(count) >> shift) & 0xff));
    bytes.append(rest);
    return bytes;
}

using namespace std::string_view_literals;

TEST(ProcArgs, ReadsPathAndArgumentsButNotTheEnvironment)
{
    const auto args = ProcArgs::parse(area(2, "/bin/echo\0\0\0\0echo\0hello\0PATH=/usr/bin\0HOME=/x\0"sv));
    ASSERT_TRUE(args);
    EXPECT_EQ(args->executablePath, "/bin/echo");
    EXPECT_EQ(args->arguments, (std::vector<std::string>{"echo", "hello"}));
}

TEST(ProcArgs, BufferEdges)
{
    EXPECT_FALSE(ProcArgs::parse(area(0, "")));
    EXPECT_FALSE(ProcArgs::parse(area(70000, "/x\0"sv)));
    EXPECT_FALSE(ProcArgs::parse(area(65536, "/x\0"sv)));
    EXPECT_FALSE(ProcArgs::parse(area(-1, "/x\0"sv)));
    EXPECT_EQ(ProcArgs::parse(area(0, "/")), (ProcArgs{"/", {}}));
    EXPECT_EQ(ProcArgs::parse(area(3, "/x\0a\0b\0"sv)), (ProcArgs{"/x", {"a", "b"}})) << "short buffer";
    EXPECT_EQ(ProcArgs::parse(area(2, "/no/terminator")), (ProcArgs{"/no/terminator", {}}));
    EXPECT_EQ(ProcArgs::parse(area(3, "/x\0a\0\0b\0"sv)), (ProcArgs{"/x", {"a", "", "b"}})) << "empty argument";
    EXPECT_EQ(ProcArgs::parse(area(1, "/x\0caf\xff\0"sv)), (ProcArgs{"/x", {"caf\uFFFD"}})) << "repaired UTF-8";
}

struct QuoteCase {
    const char* text;
    const char* quoted;
};

class Quoting : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, QuotesOnlyWhatNeedsIt)
{
    EXPECT_EQ(ShellQuote::quote(GetParam().text), GetParam().quoted);
}

INSTANTIATE_TEST_SUITE_P(Texts, Quoting,
                         testing::Values(QuoteCase{"/usr/bin/env", "/usr/bin/env"}, QuoteCase{"a=b", "a=b"},
                                         QuoteCase{"name=a,b:1%+", "name=a,b:1%+"}, QuoteCase{"", "''"},
                                         QuoteCase{"hello world", "'hello world'"},
                                         QuoteCase{"it's", "'it'\\''s'"}, QuoteCase{"caf\u00e9", "caf\u00e9"},
                                         QuoteCase{"e\u0301", "e\u0301"}, QuoteCase{"\u0663", "\u0663"},
                                         QuoteCase{"a\tb", "'a\tb'"}, QuoteCase{"$HOME", "'$HOME'"},
                                         QuoteCase{"--port=8080", "--port=8080"}));

TEST(ShellQuote, CommandLine)
{
    EXPECT_EQ(ShellQuote::commandLine(std::vector<std::string>{}), "");
    EXPECT_EQ(ShellQuote::commandLine(ProcArgs{"/bin/echo", {"echo", "a b", ""}}), "echo 'a b' ''");
    EXPECT_EQ(ShellQuote::commandLine(std::vector<std::string>{"--token", "abc"}), "--token '" + M + "'");
}

TEST(SecretRedactor, SensitiveNames)
{
    for (const char* name : {"--API-Key", "token", "--password", "DB_PASSWORD", "--author", "ssh-key", "my_key",
                             "Authorization", "-pwd", "client_secret"})
        EXPECT_TRUE(SecretRedactor::isSensitiveKey(name)) << name;
    for (const char* name : {"", "--", "user", "--verbose", "keys", "monkey", "port"})
        EXPECT_FALSE(SecretRedactor::isSensitiveKey(name)) << name;
}

struct RedactCase {
    const char* text;
    std::string redacted;
};

class TextRedaction : public testing::TestWithParam<RedactCase> {};

TEST_P(TextRedaction, MasksSecretsInsideText)
{
    EXPECT_EQ(SecretRedactor::redact(GetParam().text), GetParam().redacted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRedaction,
    testing::Values(
        RedactCase{"user=alice", "user=alice"}, RedactCase{"--token=abc", "--token=" + M},
        RedactCase{"db_password=hunter2", "db_password=" + M}, RedactCase{"ssh-key=AAAAB3", "ssh-key=" + M},
        RedactCase{"a=1&token=xyz&b=2", "a=1&token=" + M + "&b=2"},
        RedactCase{"https://bob:hunter2@example.com/x", "https://bob:" + M + "@example.com/x"},
        RedactCase{"https://bob@example.com/x", "https://bob@example.com/x"},
        RedactCase{"see 1http://bob:pw@host", "see 1http://bob:" + M + "@host"},
        RedactCase{"Authorization: Bearer abcdefgh123", "Authorization: Bearer " + M},
        RedactCase{"basic QWxhZGRpbjpvcGVu", "basic " + M}, RedactCase{"Bearer short", "Bearer short"},
        RedactCase{"ghp_abcdefghijklmnopqrstuvwxyz0123", M},
        RedactCase{"github_pat_11ABCDEFG0123456789_abcdefghij", M},
        RedactCase{"xoxb-1234567890-abcdef", M}, RedactCase{"id AKIAIOSFODNN7EXAMPLE1", "id " + M + "1"},
        RedactCase{"sk-proj_abcdefghijklmnopqrstuv", M},
        RedactCase{"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U", M},
        RedactCase{"task-abcdefghijklmnopqrstuvwxyz", "task-abcdefghijklmnopqrstuvwxyz"},
        // Quoted values, which stopped the value at its first character.
        RedactCase{"password=\"two words\"", "password=\"" + M + "\""},
        RedactCase{"PGPASSWORD='s3cr;et' psql", "PGPASSWORD='" + M + "' psql"},
        RedactCase{"token=\"unterminated rest", "token=\"" + M},
        RedactCase{"note=\"user password=x\"", "note=\"user password=" + M + "\""},
        RedactCase{R"({"password": "hunter 2", "user": "bob"})", R"({"password": ")" + M + R"(", "user": "bob"})"},
        RedactCase{R"({"apiKey":"a\"b"})", R"({"apiKey":")" + M + R"("})"},
        // A pair hidden in the value of another.
        RedactCase{"--define=password=hunter2", "--define=password=" + M}));

TEST(SecretRedactor, LongTextStaysFast)
{
    // Long runs of name and scheme characters without a match must not turn
    // quadratic; a limit hit would mask the whole text.
    const std::string run(200'000, 'a');
    EXPECT_EQ(SecretRedactor::redact(run + " b=c"), run + " b=c");
    EXPECT_EQ(SecretRedactor::redact(run + "@x"), run + "@x");
    const std::string longPair = std::string(100'000, 'k') + "_key=v";
    EXPECT_EQ(SecretRedactor::redact(longPair), std::string(100'000, 'k') + "_key=" + M);
    // Pairs chained in one value (a=a=a=…, as long as one Linux argument may
    // be) are each looked at without reading the rest of the value again.
    std::string chain;
    while (chain.size() < 131'000) chain += "a=";
    EXPECT_EQ(SecretRedactor::redact(chain + "password=x y"), chain + "password=" + M + " y");
}

TEST(SecretRedactor, ArgumentLists)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(SecretRedactor::redactArguments({"--token", "anything"}), (V{"--token", M}));
    EXPECT_EQ(SecretRedactor::redactArguments({"--token=", "anything"}), (V{"--token=", "anything"}));
    EXPECT_EQ(SecretRedactor::redactArguments({"--token=x"}), (V{"--token=" + M}));
    EXPECT_EQ(SecretRedactor::redactArguments({"--password", "-"}), (V{"--password", M}));
    EXPECT_EQ(SecretRedactor::redactArguments({"--password", "--verbose"}), (V{"--password", "--verbose"}));
    EXPECT_EQ(SecretRedactor::redactArguments({"--password"}), (V{"--password"}));
    EXPECT_EQ(SecretRedactor::redactArguments({"--password", "--token", "x"}), (V{"--password", "--token", M}));
    EXPECT_EQ(SecretRedactor::redactArguments({}), V{});
}

TEST(SecretRedactor, ValuesThatUsedToLeak)
{
    using V = std::vector<std::string>;
    // A value that starts with "-" is still the value.
    EXPECT_EQ(SecretRedactor::redactArguments({"--password", "-xK9!q"}), (V{"--password", M}));
    // -p takes a password for some tools; a port for most others stays.
    EXPECT_EQ(SecretRedactor::redactArguments({"sshpass", "-p", "secret", "ssh"}), (V{"sshpass", "-p", M, "ssh"}));
    EXPECT_EQ(SecretRedactor::redactArguments({"-p", "8080:80", "-p", "53/udp", "-p", "22"}),
              (V{"-p", "8080:80", "-p", "53/udp", "-p", "22"}));
    EXPECT_EQ(SecretRedactor::redactArguments({"-p", "127.0.0.1:5432:5432"}), (V{"-p", "127.0.0.1:5432:5432"}));
    EXPECT_EQ(SecretRedactor::redactArguments({"-p", "8080x"}), (V{"-p", M}));
    EXPECT_EQ(SecretRedactor::redactArguments({"-p", "--verbose"}), (V{"-p", "--verbose"}));
}

TEST(SecretRedactor, ThePythonCommandLine)
{
    const std::string line = ShellQuote::commandLine(std::vector<std::string>{
        "python3", "-c", "import time;time.sleep(600)", "--api_key=SECRETVALUE1", "--password", "hunter2", "it's"});
    EXPECT_EQ(line, "python3 -c 'import time;time.sleep(600)' '--api_key=" + M + "' --password '" + M + "' 'it'\\''s'");
}

}  // namespace
}  // namespace zentrol
