#pragma once

#include <string>
#include <vector>

#include "zentrol/platform/ToolRunner.h"

namespace zentrol::test {

// This test program's path below the build tree it was built in.
std::string thisProgramInTheBuild();

// Copies of files of the build tree in a fresh folder under /tmp that every
// user may enter, for a test that runs a built program as another user: the
// checkout may lie in a folder only its owner enters (/root, a mktemp -d).
// Each copy keeps its path below the tree, so a copied program finds the
// copied files beside it as the original does (builtFile). Removed with the
// value; `file` is empty when the copies could not be made.
class ReachableCopies {
public:
    explicit ReachableCopies(const std::vector<std::string>& builtFiles);
    ~ReachableCopies();
    ReachableCopies(const ReachableCopies&) = delete;
    ReachableCopies& operator=(const ReachableCopies&) = delete;

    bool made() const { return made_; }
    std::string file(const std::string& relative) const { return made_ ? folder_ + "/build/" + relative : std::string(); }

private:
    std::string folder_;
    bool made_ = false;
};

// Runs the current test again, alone, as `user` (through runuser, from a
// copy of this program every user reaches), with `environment` in place of
// this one's: the part of a test that must run as a normal user while the
// superuser makes what it meets. How it ended and what it printed.
ToolResult runCurrentTestAs(const std::string& user, const std::vector<std::string>& environment,
                            double timeoutSeconds = 240);
// The program that runs another: a test that needs it skips without it.
inline constexpr const char* runuserProgram = "/usr/sbin/runuser";

}  // namespace zentrol::test
