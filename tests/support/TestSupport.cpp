#include "tests/support/TestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace zentrol::test {

TempDir::TempDir() : TempDir([] {
    const char* base = std::getenv("TMPDIR");
    return std::string(base && *base ? base : "/tmp");
}())
{
}

TempDir::TempDir(const std::string& parent)
{
    std::string pattern = parent + "/zentrol-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

ScopedZentrolHome::ScopedZentrolHome()
{
    if (const char* old = std::getenv("ZENTROL_HOME")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    ::setenv("ZENTROL_HOME", dir_.path().c_str(), 1);
}

ScopedZentrolHome::~ScopedZentrolHome()
{
    if (hadPrevious_)
        ::setenv("ZENTROL_HOME", previous_.c_str(), 1);
    else
        ::unsetenv("ZENTROL_HOME");
}

std::string builtFile(const std::string& relative)
{
    static const std::filesystem::path tree = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return (tree / relative).string();
}

const std::string& bundleOutput()
{
    static const std::string folder = builtFile(ZENTROL_BUNDLE_DIR);
    return folder;
}

std::string fixturePath(const std::string& relative) { return std::string(ZENTROL_FIXTURES_DIR) + "/" + relative; }

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

void writeNetworkDevice(const std::string& sys, const std::string& name, int ifindex, bool physical, bool wireless,
                        bool up, const std::string& mac)
{
    const std::string base = sys + "/class/net/" + name;
    writeFile(base + "/ifindex", std::to_string(ifindex) + "\n");
    writeFile(base + "/type", name == "lo" ? "772\n" : "1\n");
    writeFile(base + "/flags", up ? "0x1003\n" : "0x1002\n");
    writeFile(base + "/address", mac + "\n");
    if (physical) std::filesystem::create_directories(base + "/device");
    if (wireless) std::filesystem::create_directories(base + "/wireless");
}

void waitForThreadsNamedToEnd(const std::string& name)
{
    namespace fs = std::filesystem;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        bool found = false;
        std::error_code error;
        for (const auto& task : fs::directory_iterator("/proc/self/task", error)) {
            std::ifstream comm(task.path() / "comm");
            std::string threadName;
            if (std::getline(comm, threadName) && threadName == name) {
                found = true;
                break;
            }
        }
        if (!found || std::chrono::steady_clock::now() > until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace zentrol::test
