#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zentrol::test {

// A program running beside the test, killed and reaped when the value goes
// away. Its output goes to /dev/null.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::optional<std::string>& workingDirectory = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }
    // Whether it has exited already (reaping it).
    bool exited();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace zentrol::test
