#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/network/docker/DockerAPI.h"
#include "core/network/docker/DockerContainer.h"
#include "core/common/Expected.h"
#include "core/network/docker/DockerHTTP.h"
#include "core/network/docker/DockerParser.h"
#include "core/network/docker/DockerSocket.h"

namespace zentrol {

struct DockerEngineError {
    enum class Kind { notRunning, timedOut, unreadable, api };
    Kind kind = Kind::notRunning;
    std::string message;  // the sentence shown to the user

    static DockerEngineError notRunning() { return {Kind::notRunning, "Docker isn\xE2\x80\x99t running."}; }
    static DockerEngineError timedOut() { return {Kind::timedOut, "Docker didn\xE2\x80\x99t answer in time."}; }
    static DockerEngineError unreadable()
    {
        return {Kind::unreadable, "Docker sent a response Zentrol couldn\xE2\x80\x99t read."};
    }

    friend bool operator==(const DockerEngineError&, const DockerEngineError&) = default;
};

template <class T>
using DockerEngineResult = Expected<T, DockerEngineError>;

// Speaks the Docker Engine API over the engine's Unix socket: one
// connection per request, read until the engine closes it.
class DockerEngineClient {
public:
    struct Timeouts {
        double list = 4;
        double stats = 3;
        double action = 30;
    };
    // Above this the answer is refused.
    static constexpr size_t maxResponseBytes = 8u << 20;
    // sun_path holds 108 bytes with the terminating zero.
    static constexpr size_t maxSocketPathBytes = 107;

    // The first candidate that exists as a Unix socket (links followed),
    // named after the engine its links lead to.
    static std::optional<DockerSocketCandidate> locate(const std::vector<DockerSocketCandidate>& candidates);
    // From the home folder, DOCKER_HOST and XDG_RUNTIME_DIR of this process.
    static std::optional<DockerSocketCandidate> locate();

    explicit DockerEngineClient(std::string socketPath);
    DockerEngineClient(std::string socketPath, Timeouts timeouts);

    DockerEngineResult<std::vector<DockerContainer>> containers() const;
    // None when the engine gave no usable statistics this time.
    std::optional<DockerRawStats> stats(std::string_view containerID) const;
    DockerEngineResult<void> perform(std::string_view containerID, DockerContainerAction action) const;

    // One request and its parsed answer.
    DockerEngineResult<DockerHTTPResponse> exchange(std::string_view method, std::string_view path,
                                                    double timeoutSeconds) const;

private:
    std::string socketPath_;
    Timeouts timeouts_;
};

}  // namespace zentrol
