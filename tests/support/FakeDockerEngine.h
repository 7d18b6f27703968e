#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zentrol::test {

// A stand-in Docker engine on a Unix socket: records each request's exact
// bytes and replays a scripted answer, written in the given pieces, then
// closes the connection.
class FakeDockerEngine {
public:
    struct Reply {
        std::vector<std::string> pieces;
        bool hang = false;  // never answer; wait for the client to give up
    };

    explicit FakeDockerEngine(std::string socketPath);
    ~FakeDockerEngine();
    FakeDockerEngine(const FakeDockerEngine&) = delete;
    FakeDockerEngine& operator=(const FakeDockerEngine&) = delete;

    // Answers requests whose request line starts with "METHOD PATH ".
    void on(const std::string& method, const std::string& path, Reply reply);
    std::vector<std::string> requests() const;
    const std::string& socketPath() const { return path_; }

    // A response with a Content-Length header.
    static std::string response(int status, const std::string& body, const std::string& reason = "OK");
    // A response in the chunked coding, one chunk per piece of the body.
    static std::vector<std::string> chunkedResponse(int status, const std::vector<std::string>& chunks);

private:
    void serve();
    void handle(int connection);

    std::string path_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    mutable std::mutex lock_;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace zentrol::test
