#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace zentrol::test {

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zentrol-test-XXXXXX";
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

}  // namespace zentrol::test
