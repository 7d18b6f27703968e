#pragma once

#include <optional>
#include <string>

#include "core/common/Expected.h"

namespace zentrol::test {

// What a failed action said, or nothing when it succeeded: lets a test
// compare the outcome with the exact sentence.
template <class E>
std::optional<E> failureOf(const Expected<void, E>& outcome)
{
    if (outcome) return std::nullopt;
    return outcome.error();
}

// A fresh folder under the system's temporary folder, removed with everything
// in it when the value goes away.
class TempDir {
public:
    TempDir();
    // A fresh folder in `parent` instead.
    explicit TempDir(const std::string& parent);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets ZENTROL_HOME to a fresh folder for the life of the value, so nothing a
// test writes reaches the user's own files.
class ScopedZentrolHome {
public:
    ScopedZentrolHome();
    ~ScopedZentrolHome();
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// A file of the build tree this test program was built in (the test
// programs sit in its tests folder), found from the program's own path so
// that the test code's compile command is the same in every build.
std::string builtFile(const std::string& relative);
// The app bundle's Contents folder in that build tree.
const std::string& bundleOutput();

std::string fixturePath(const std::string& relative);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// Waits (up to a few seconds) until no thread of this process bears NAME.
// Qt's pool threads are detached: waiting for the pool returns before they
// have run their last steps, which must not overlap the program's exit.
void waitForThreadsNamedToEnd(const std::string& name);
// A network device under SYS/class/net as the kernel shows it.
void writeNetworkDevice(const std::string& sys, const std::string& name, int ifindex, bool physical, bool wireless,
                        bool up, const std::string& mac);

}  // namespace zentrol::test

#define ZENTROL_BUNDLE_OUTPUT (::zentrol::test::bundleOutput().c_str())
