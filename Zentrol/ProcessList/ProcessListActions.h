#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "core/process/ProcessRow.h"
#include "core/process/ProcessSignal.h"
#include "core/process/ProcessTree.h"

namespace zentrol {

class ProcessMonitor;

// A process action the user asked for from the list, waiting for
// confirmation. It carries the identity the user saw (the row's start time),
// so the process is re-checked before anything is sent.
struct ListActionRequest {
    enum class Kind { suspend, resume, quit, forceQuit, signal };
    struct Target {
        int32_t pid = 0;
        std::string name;
        std::optional<Date> startTime;
        uint32_t uid = 0;
    };

    Kind kind = Kind::quit;
    std::optional<ProcessSignal> signal;  // for `signal`
    Target target;                        // the process, or the app's main process
    std::vector<Target> members;          // an app's other processes
    bool isGUIApp = false;
    std::string displayName;

    QString title() const;
    QString message() const;
    QString confirmTitle() const;
};

namespace ProcessListActions {

// A request for one row, with the row's own start time; refused (with the
// sentence to show) when the row has none.
Expected<ListActionRequest, std::string> request(ListActionRequest::Kind kind, const ProcessRow& row,
                                                 const ProcessMonitor& monitor,
                                                 std::optional<ProcessSignal> signal = std::nullopt);
// Quit or force quit a whole app line: its main process, else its first
// member, and every member; none when there is neither.
std::optional<ListActionRequest> groupQuit(const ProcessNode& node, bool force, const ProcessMonitor& monitor);

// Carries a confirmed request out: pausing and resuming through the
// monitor, signals through the pinned, identity-checked delivery. The first
// failure comes back as its sentence.
Expected<void, std::string> perform(const ListActionRequest& request, ProcessMonitor& monitor);

}  // namespace ProcessListActions

}  // namespace zentrol
