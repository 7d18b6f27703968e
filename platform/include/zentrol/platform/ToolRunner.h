#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zentrol {

// One run of a command-line program: no shell, standard input from /dev/null.
struct ToolRequest {
    std::string path;  // absolute, or looked up on PATH when it has no "/"
    std::vector<std::string> arguments;  // without argv[0]
    // Replaces the environment when present.
    std::optional<std::vector<std::string>> environment;
    std::optional<std::string> workingDirectory;
    // The whole run, reading included: a grandchild that keeps the output
    // open cannot hold the caller past it.
    double timeoutSeconds = 10;
    // When set, the time-out above covers the output only: once both
    // streams have ended, the program has this long to exit.
    std::optional<double> exitTimeoutAfterOutputSeconds;
    // Between SIGTERM and SIGKILL to the program's process group.
    double terminateGraceSeconds = 1;
    uint64_t maxOutputBytes = 64ull << 20;  // per stream; the rest is drained and dropped
    // A program normally gets a process group of its own, which the
    // time-out ends as a whole. A stand-in tool that runs its program on
    // its caller's behalf keeps it in its own group instead, so whoever
    // ends the stand-in's group ends that program too.
    bool ownProcessGroup = true;
};

struct ToolResult {
    enum class Status { exited, signaled, timedOut, failedToStart };

    Status status = Status::failedToStart;
    int exitCode = -1;     // when exited
    int signal = 0;        // when signaled, or what ended a timed-out run
    int spawnError = 0;    // errno when failedToStart
    std::string standardOutput;
    std::string standardError;
    bool outputTruncated = false;
    bool outputComplete = false;  // both streams reached their end before any time-out
    double durationSeconds = 0;

    bool succeeded() const { return status == Status::exited && exitCode == 0; }
    // A sentence for the user when the run did not succeed.
    std::string failureSentence(const std::string& toolName) const;
};

class ToolRunner {
public:
    virtual ~ToolRunner() = default;
    virtual ToolResult run(const ToolRequest& request) = 0;
};

}  // namespace zentrol
