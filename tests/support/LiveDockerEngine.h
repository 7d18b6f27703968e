#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zentrol::test {

class TestLock;

// A private Docker engine for the tests: its own data, run folder and
// socket, with a busybox image imported as "zentrol-test:latest" (no
// registry). Needs root and Debian's docker.io; `skipReason` says what was
// missing otherwise. Engines of several test programs take turns through a
// lock file, since they share the docker0 bridge.
class LiveDockerEngine {
public:
    LiveDockerEngine();
    ~LiveDockerEngine();
    LiveDockerEngine(const LiveDockerEngine&) = delete;
    LiveDockerEngine& operator=(const LiveDockerEngine&) = delete;

    bool running() const { return skipReason_.empty(); }
    const std::string& skipReason() const { return skipReason_; }
    const std::string& socketPath() const { return socket_; }

    // Runs the docker client against this engine: its exit status and output.
    int docker(const std::vector<std::string>& arguments, std::string* output = nullptr) const;
    // "docker run -d --init" with the arguments; the new container's id.
    std::optional<std::string> run(const std::vector<std::string>& arguments) const;
    // The state the engine reports ("running", "exited", …).
    std::string state(const std::string& container) const;

    // Why an engine did not start, as a sentence, from what it logged
    // (logfmt: time=… level=… msg=…) and whether it ended.
    static std::string notStartedReason(const std::string& log, bool ended);

private:
    std::string dir_;
    std::string socket_;
    std::string skipReason_;
    std::unique_ptr<TestLock> lock_;
    int pid_ = -1;
};

}  // namespace zentrol::test
