#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "core/process/ProcessRow.h"
#include "core/process/ProcessSignal.h"
#include "platform/linux/SignalDelivery.h"
#include "zentrol/desktop/RunningApplications.h"

namespace zentrol {

// An action on a process that waits for the user's confirmation. Views only
// file one; the confirmation re-checks the process and carries it out.
struct PendingSignal {
    enum class Kind { signal, quit, forceQuit, suspend, resume };

    // Another process of the same app, quit along with it.
    struct Member {
        int32_t pid = 0;
        std::string name;
        std::optional<Date> startTime;  // as the user's sample saw it
        std::optional<uint64_t> memoryBytes;
        friend bool operator==(const Member&, const Member&) = default;
    };

    int32_t pid = 0;
    std::string name;
    Kind kind = Kind::quit;
    ProcessSignal signal = ProcessSignal::hangup;  // for Kind::signal
    std::optional<Date> startTime;  // the identity the user saw
    std::vector<Member> members;
    bool isGUIApp = false;

    // "812-signal-hangup", "812-forceQuit".
    std::string id() const;
    // "Quit “name”?" and the like.
    std::string title() const;
    std::string confirmTitle() const;
    bool isDestructive() const;
    std::string message() const;

    // The quit or force-quit request of a process or an app group. The start
    // time is the one of the target's row the user saw; only a target without
    // a row is read live. None without a pid and without rows.
    static std::optional<PendingSignal> quit(std::optional<int32_t> pid, const std::string& name,
                                             const std::vector<ProcessRow>& rows, bool force,
                                             const std::function<bool(int32_t)>& isGUIApp = {});
    // A single-process request from the row the user saw; the start time is
    // the row's, else read now.
    static PendingSignal forRow(const ProcessRow& row, Kind kind, ProcessSignal signal = ProcessSignal::hangup,
                                const std::function<bool(int32_t)>& isGUIApp = {});
};

// What carrying out a request needs from the app: who the user is, the
// app's own pid, suspension through the monitor, the desktop's apps. The
// senders are the real ones unless a test replaces them.
struct SignalEnvironment {
    using Sender = std::function<Expected<void, std::string>(int signal, const SignalTarget& target)>;

    uint32_t currentUID = 0;
    int32_t ownPID = 0;
    std::function<Expected<void, std::string>(bool pause, int32_t pid)> setSuspended;
    // The desktop app of a pid, when it has one.
    std::function<std::optional<RunningApplication>(int32_t pid)> runningApp;
    RunningApplications* applications = nullptr;
    // Called after an app accepted a polite quit, to watch it go.
    std::function<void(const PendingSignal&, const RunningApplication&)> watchQuit;
    Sender send;

    Expected<void, std::string> sendTo(int signal, const SignalTarget& target) const;
};

struct SignalActions {
    // Sends `signal` to each member that still is the process the user saw
    // and may be quit; members that are gone, reused, protected or without a
    // known start time are skipped. Answers how many sends failed.
    static int signalMembers(const std::vector<PendingSignal::Member>& members, int signal,
                             const SignalEnvironment& environment);
    // A confirmed quit or force quit of the request's process and members;
    // nothing on success, else one sentence.
    static std::optional<std::string> deliverQuit(const PendingSignal& request, bool force,
                                                  const SignalEnvironment& environment);
    // Carries out a confirmed request after re-checking the process; nothing
    // on success, else the sentence to show.
    static std::optional<std::string> perform(const PendingSignal& request, const SignalEnvironment& environment);
    // "1 process couldn't be signalled.", "2 processes couldn't be signalled."
    static std::optional<std::string> memberFailureText(int failures);
};

}  // namespace zentrol
