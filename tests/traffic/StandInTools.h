#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/ToolTable.h"
#include "tests/support/TestSupport.h"
#include "zentrol/platform/ToolRunner.h"

namespace zentrol::test {

// The bundle's networksetup and osascript stand-ins, run for real against a
// machine of the test's own: "Wi-Fi" on en0 carries the default route,
// "Ethernet" is eth1. The default route is answered here (the route stand-in
// reads this machine's table). `answer` can stand in for any one run, keyed
// by the tool's name and its arguments joined by spaces.
class StandInTools final : public ToolRunner {
public:
    StandInTools();

    static ToolTable table();
    // The environment the stand-ins run with (for child programs too).
    std::vector<std::string> environment() const;
    const std::string& stateFile() const { return stateFile_; }

    ToolResult run(const ToolRequest& request) override;

    // networksetup run directly, for setting up and checking.
    std::string networksetup(const std::vector<std::string>& arguments);

    // Added to the stand-ins' environment (a private gsettings backend, say).
    std::vector<std::string> extraEnvironment;
    std::map<std::string, std::function<ToolResult()>> answer;
    std::function<void(const std::string& key)> beforeRun;
    std::vector<std::string> runs() const;

    static ToolResult exited(int status, std::string out, std::string err = {});

private:
    TempDir dir_;
    std::string root_;
    std::string stateFile_;
    mutable std::mutex mutex_;
    std::vector<std::string> runs_;
};

}  // namespace zentrol::test
