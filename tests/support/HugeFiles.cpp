#include "tests/support/HugeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

#include "platform/linux/LinuxToolRunner.h"

extern char** environ;

namespace zentrol::test {

bool sanitized() { return ZENTROL_SANITIZED; }

void extendSparsely(const std::string& path, uint64_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) throw std::runtime_error("can't open " + path + " to extend it");
    const bool extended = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!extended) throw std::runtime_error("can't extend " + path);
}

SparseFile SparseFile::of(const std::string& path)
{
    SparseFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return file;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return file;
    }
    file.size = static_cast<uint64_t>(st.st_size);
    // The written part ends where the first hole starts.
    const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
    const off_t headEnd = hole < 0 ? 0 : hole;
    // Test files hold a few kilobytes before their hole.
    if (headEnd <= (16 << 20)) {
        file.head.resize(static_cast<size_t>(headEnd));
        const ssize_t n = ::pread(fd, file.head.data(), file.head.size(), 0);
        file.head.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    file.writtenPastHead = headEnd < st.st_size && ::lseek(fd, headEnd, SEEK_DATA) >= 0;
    ::close(fd);
    return file;
}

std::vector<std::string> MemoryBound::command(const std::vector<std::string>& command) const
{
    if (sanitized()) return command;
    std::vector<std::string> bounded{"/usr/bin/prlimit", "--as=" + std::to_string(bytes), "--"};
    bounded.insert(bounded.end(), command.begin(), command.end());
    return bounded;
}

void MemoryBound::adjust(std::vector<std::string>& environment) const
{
    if (!sanitized()) return;
    // Resident memory grows with a read in a way address space need not:
    // half the bound is still far above a sanitized launch.
    const std::string limit = "hard_rss_limit_mb=" + std::to_string(bytes >> 21);
    for (std::string& variable : environment)
        if (variable.starts_with("ASAN_OPTIONS=")) {
            variable += ":" + limit;
            return;
        }
    environment.push_back("ASAN_OPTIONS=" + limit);
}

void runThisTestAgainBounded(const std::vector<std::string>& environment, const MemoryBound& bound)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    ToolRequest request;
    const std::vector<std::string> command =
        bound.command({std::filesystem::read_symlink("/proc/self/exe").string(),
                       "--gtest_filter=" + std::string(info->test_suite_name()) + "." + info->name()});
    request.path = command.front();
    request.arguments.assign(command.begin() + 1, command.end());
    std::vector<std::string> variables = environment;
    for (char** e = environ; *e; ++e) variables.emplace_back(*e);
    bound.adjust(variables);
    request.environment = std::move(variables);
    request.timeoutSeconds = 240;
    const ToolResult result = LinuxToolRunner::shared().run(request);
    EXPECT_TRUE(result.status == ToolResult::Status::exited && result.exitCode == 0)
        << result.failureSentence("the case in a child with its memory bound") << "\n"
        << result.standardOutput << result.standardError;
}

}  // namespace zentrol::test
