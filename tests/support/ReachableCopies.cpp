#include "tests/support/ReachableCopies.h"

#include <stdlib.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/linux/LinuxToolRunner.h"
#include "tests/support/TestSupport.h"

namespace zentrol::test {

namespace fs = std::filesystem;

std::string thisProgramInTheBuild()
{
    const fs::path self = fs::read_symlink("/proc/self/exe");
    return (self.parent_path().filename() / self.filename()).string();
}

ReachableCopies::ReachableCopies(const std::vector<std::string>& builtFiles)
{
    char pattern[] = "/tmp/zentrol-test-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    folder_ = pattern;
    std::error_code error;
    const fs::path root = fs::path(folder_) / "build";
    for (const std::string& relative : builtFiles) {
        const fs::path copy = root / relative;
        fs::create_directories(copy.parent_path(), error);
        if (!error) fs::copy(builtFile(relative), copy, fs::copy_options::recursive, error);
        if (error) return;
    }
    // mkdtemp's folder and those below it made under the umask: every user
    // must enter them.
    fs::permissions(folder_, fs::perms(0755), error);
    for (auto it = fs::recursive_directory_iterator(folder_, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_directory()) fs::permissions(it->path(), fs::perms(0755), error);
    made_ = !error;
}

ReachableCopies::~ReachableCopies()
{
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

ToolResult runCurrentTestAs(const std::string& user, const std::vector<std::string>& environment, double timeoutSeconds)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Made once: the checkout may lie in a folder only its owner enters.
    static const ReachableCopies copy({thisProgramInTheBuild()});
    if (!copy.made()) {
        ToolResult failed;
        failed.standardError = "no copy of this program another user can run could be made";
        return failed;
    }
    ToolRequest request;
    request.path = runuserProgram;
    request.arguments = {"-u", user, "--", copy.file(thisProgramInTheBuild()),
                         "--gtest_filter=" + std::string(info->test_suite_name()) + "." + info->name()};
    request.environment = environment;
    request.timeoutSeconds = timeoutSeconds;
    return LinuxToolRunner::shared().run(request);
}

}  // namespace zentrol::test
