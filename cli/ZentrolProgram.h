#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/AlertRuleSet.h"
#include "core/cli/CLICommand.h"
#include "core/common/Date.h"
#include "zentrol/platform/LiveProcessIdentity.h"
#include "services/MonitorSnapshot.h"

namespace zentrol {

// One run of the zentrol command: parses the arguments, reads what the
// command's report needs from this machine, the history file or the stored
// alert rules, prints the report as text or JSON and answers the exit
// status. It never talks to the running app. The streams and the readings
// that tests replace are members.
class ZentrolProgram {
public:
    std::function<void(std::string_view)> out;  // standard output
    std::function<void(std::string_view)> err;  // messages and questions
    // One line typed at a question; none at the end of input.
    std::function<std::optional<std::string>()> readLine;
    // The identity a process is shown with before it is stopped.
    std::function<std::optional<LiveProcessIdentity>(int32_t pid)> identity = [](int32_t pid) {
        return LiveProcessIdentity::read(pid);
    };
    // Two passes of the sampling engine a second apart.
    std::function<MonitorSnapshot()> snapshot;
    // What times typed in the arguments are read against, and shown in.
    Date now;
    std::string timeZoneID;

    // Standard streams, this machine, the system clock and time zone.
    ZentrolProgram();

    int run(const std::vector<std::string>& arguments);

private:
    CLIExitCode status(bool json);
    CLIExitCode top(const CLICommand::Top& command, bool json);
    CLIExitCode port(uint16_t port, bool json);
    CLIExitCode ports(bool includeUDP, bool json);
    CLIExitCode projects(bool json);
    CLIExitCode inspect(const CLITarget& target, bool json);
    CLIExitCode history(const CLIHistoryQuery& query, bool json);
    CLIExitCode check(const AlertRuleSet& rules, bool json);
    CLIExitCode stop(const CLICommand::Stop& command, bool json);

    void print(const std::string& text);
};

}  // namespace zentrol
