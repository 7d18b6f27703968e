#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/common/AtomicFile.h"
#include "core/process/ProcArgs.h"
#include "core/process/SecretRedactor.h"
#include "core/process/ShellQuote.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/ProcessArgumentsReader.h"

namespace zentrol {
namespace {

using namespace std::string_view_literals;

TEST(ProcessArgumentsReader, PacksCmdlineAndExeForTheOneParser)
{
    const auto area = ProcessArgumentsReader::pack("node\0server.js\0--port=3000\0"sv, "/usr/bin/node");
    ASSERT_TRUE(area);
    EXPECT_EQ(ProcArgs::parse(*area), (ProcArgs{"/usr/bin/node", {"node", "server.js", "--port=3000"}}));
    // A rewritten title without the final zero byte still counts as one argument.
    EXPECT_EQ(ProcArgs::parse(*ProcessArgumentsReader::pack("nginx: worker process", "/usr/sbin/nginx")),
              (ProcArgs{"/usr/sbin/nginx", {"nginx: worker process"}}));
    EXPECT_EQ(ProcArgs::parse(*ProcessArgumentsReader::pack("a\0"sv, "")), (ProcArgs{"", {"a"}}));
    EXPECT_FALSE(ProcessArgumentsReader::pack("", "/x")) << "kernel threads have no arguments";
}

TEST(ProcessArgumentsReader, ReadsAProcTree)
{
    test::TempDir proc;
    ASSERT_TRUE(AtomicFile::createDirectories(proc.file("123")));
    test::writeFile(proc.file("123/cmdline"), std::string("demo\0--flag\0"sv));
    ASSERT_EQ(::symlink("/usr/bin/demo (deleted)", proc.file("123/exe").c_str()), 0);
    ASSERT_TRUE(AtomicFile::createDirectories(proc.file("2")));
    test::writeFile(proc.file("2/cmdline"), "");

    const auto area = ProcessArgumentsReader::read(123, proc.path());
    ASSERT_TRUE(area);
    EXPECT_EQ(ProcArgs::parse(*area), (ProcArgs{"/usr/bin/demo", {"demo", "--flag"}}));
    EXPECT_FALSE(ProcessArgumentsReader::read(2, proc.path()));
    EXPECT_FALSE(ProcessArgumentsReader::read(77, proc.path()));
    EXPECT_FALSE(ProcessArgumentsReader::read(0, proc.path()));
}

// A child process that is killed and reaped however the test ends.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& folder)
    {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_ = test::forkOnALastingThread([&] {
            if (::chdir(folder.c_str()) == 0) ::execvp(args[0], args.data());
            ::_exit(127);
        });
        if (pid_ < 0) pid_ = 0;
    }
    ~Child()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = 0;
};

bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string folder(rest.substr(0, colon));
        if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

TEST(ProcessArgumentsReader, ARunningPythonRendersRedacted)
{
    if (!onPath("python3")) GTEST_SKIP() << "python3 is not installed";
    test::TempDir folder;
    const Child child({"python3", "-c", "import time;time.sleep(600)", "--api_key=SECRETVALUE1", "--password",
                       "hunter2", "it's"},
                      folder.path());
    ASSERT_GT(child.pid(), 0);

    // Until the child has replaced itself with python, it shows our arguments.
    std::optional<ProcArgs> args;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (const auto area = ProcessArgumentsReader::read(child.pid())) {
            args = ProcArgs::parse(*area);
            if (args && args->arguments.size() == 7 && args->arguments[1] == "-c") break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(args);
    ASSERT_EQ(args->arguments.size(), 7u);
    EXPECT_NE(args->executablePath.find("python3"), std::string::npos) << args->executablePath;
    EXPECT_EQ(args->arguments[3], "--api_key=SECRETVALUE1");

    const std::string line = ShellQuote::commandLine(*args);
    const std::string mask(SecretRedactor::mask);
    EXPECT_NE(line.find("'--api_key=" + mask + "'"), std::string::npos) << line;
    EXPECT_NE(line.find("--password '" + mask + "'"), std::string::npos) << line;
    EXPECT_NE(line.find("'it'\\''s'"), std::string::npos) << line;
    EXPECT_NE(line.find("-c 'import time;time.sleep(600)'"), std::string::npos) << line;
    EXPECT_EQ(line.find("SECRETVALUE1"), std::string::npos) << line;
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

}  // namespace
}  // namespace zentrol
