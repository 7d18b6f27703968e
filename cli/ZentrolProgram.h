#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/alerts/AlertRuleSet.h"
#include "core/cli/CLICommand.h"
#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "core/network/ports/DevProject.h"
#include "core/network/ports/ListeningSocket.h"
#include "core/process/SignalReception.h"
#include "services/MonitorSnapshot.h"
#include "zentrol/platform/LiveProcessIdentity.h"
#include "zentrol/platform/ProcessIntrospection.h"

namespace zentrol {

// Everything the program reads or acts on outside itself. `main` hands in
// this machine's; tests hand in fakes.
struct ZentrolProgramMachine {
    // Two passes of the sampling engine a second apart.
    std::function<MonitorSnapshot()> snapshot;
    // The same for a report of health alone, which may leave out what it
    // cannot show; where none is given, `snapshot`.
    std::function<MonitorSnapshot()> healthSnapshot;
    // The machine's listening sockets, UDP ones too when asked.
    std::function<std::vector<ListeningSocket>(bool includeUDP)> listeningSockets;
    // Arguments, folders, files, signatures and sockets of one process.
    std::shared_ptr<ProcessIntrospection> introspection;
    // Whether a folder is a project's root, for grouping development servers.
    MarkerProbe projectMarker;
    // The identity a process is shown with before it is stopped.
    std::function<std::optional<LiveProcessIdentity>(int32_t pid)> identity;
    // Whether a pid without an identity names a process that ended and is not yet reaped.
    std::function<bool(int32_t pid)> ended;
    // Sends a signal to the process the user saw, or says why not.
    std::function<Expected<void, std::string>(int signal, int32_t pid, const LiveProcessIdentity& shown)> signal;
    // How the process would take the signal now (a tracer's hold, its own
    // disposition); none when it can't be read.
    std::function<std::optional<SignalReception>(int32_t pid, int signal)> reception;
    std::string homeFolder;
    std::string settingsFile;  // the app's settings, read for units and alert rules
    std::string timelineFile;  // the history, read only

    static ZentrolProgramMachine thisMachine();
};

// One run of the zentrol command: parses the arguments, reads what the
// command's report needs from the machine, the history file or the stored
// alert rules, prints the report as text or JSON and answers the exit
// status. It never talks to the running app.
class ZentrolProgram {
public:
    std::function<void(std::string_view)> out;  // standard output
    std::function<void(std::string_view)> err;  // messages and questions
    // One line typed at a question; none at the end of input.
    std::function<std::optional<std::string>()> readLine;
    // What times typed in the arguments are read against, and shown in; the
    // time zone is this machine's unless set, looked up when first needed.
    Date now;
    std::string timeZoneID;
    ZentrolProgramMachine machine;

    // Standard streams, the system clock and time zone.
    explicit ZentrolProgram(ZentrolProgramMachine machine);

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
    const std::string& zone();
};

}  // namespace zentrol
