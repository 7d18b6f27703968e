#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ProcessRow.h"
#include "core/process/ProcessSignal.h"
#include "core/process/SignalReception.h"

namespace zentrol {

// An action on a process that waits for the user's confirmation: what to do,
// to which process as it was when the user asked, and the texts of the
// dialog that asks. Nothing here sends anything; the confirmation re-checks
// the process and acts (Zentrol/Views/SignalConfirmation).
struct PendingSignal {
    enum class Kind { signal, quit, forceQuit, suspend, resume };

    // Another process of the same app group, quit along with the target.
    struct Member {
        int32_t pid = 0;
        std::string name;
        std::optional<Date> startTime;
        std::optional<uint64_t> memoryBytes;  // footprint, else resident
        friend bool operator==(const Member&, const Member&) = default;
    };

    int32_t pid = 0;
    std::string name;
    Kind kind = Kind::quit;
    ProcessSignal signal = ProcessSignal::hangup;  // read only for Kind::signal
    std::optional<Date> startTime;                  // absent when it couldn't be read
    std::vector<Member> members;
    bool isGUIApp = false;
    // The process is one Zentrol paused: a request that ends it resumes it
    // too, and the message says so.
    bool isSuspended = false;
    // How it would take the signal, as read when the question is asked: a
    // stopped one is continued after a signal that ends it by its
    // disposition; one that handles the signal, or that a tracer holds, is
    // left as it is, and the message says what will happen.
    SignalReception reception;
    // What marks the process as the operating system's own, as the row or
    // the live process showed it.
    ProcessSafety::Runs runs = ProcessSafety::Runs::program;

    static PendingSignal ofSignal(int32_t pid, std::string name, ProcessSignal signal, std::optional<Date> startTime)
    {
        PendingSignal request;
        request.pid = pid;
        request.name = std::move(name);
        request.kind = Kind::signal;
        request.signal = signal;
        request.startTime = startTime;
        return request;
    }
    static PendingSignal of(Kind kind, int32_t pid, std::string name, std::optional<Date> startTime)
    {
        PendingSignal request;
        request.pid = pid;
        request.name = std::move(name);
        request.kind = kind;
        request.startTime = startTime;
        return request;
    }

    // The quit or force quit of a process or an app group: the given pid,
    // else the first row's; none without either. The start time is the one of
    // the target's row the user saw; only a target without a row asks
    // `startOf` (a live read), and stays unknown without it. Every other row
    // with a pid of 1 or more becomes a member.
    static std::optional<PendingSignal> quit(std::optional<int32_t> pid, const std::string& name,
                                             const std::vector<ProcessRow>& rows, bool force,
                                             const std::function<bool(int32_t)>& isGUIApp = {},
                                             const std::function<std::optional<Date>(int32_t)>& startOf = {});
    // Any kind for the one process of a row the user saw, with the row's
    // start time (unknown when the row has none: the confirmation refuses it).
    static PendingSignal forRow(const ProcessRow& row, Kind kind, ProcessSignal signal = ProcessSignal::hangup,
                                bool isGUIApp = false);

    // "123-signal-user1", "123-forceQuit".
    std::string id() const;
    // "Quit “name”?", "Send User Defined 1 to “name”?"
    std::string title() const;
    // "Quit", "Force Quit", "Suspend", "Resume", "Send USR1"
    std::string confirmTitle() const;
    // Every kind but the information request and resume.
    bool isDestructive() const;
    // Quit, force quit and every signal that ends a program that doesn't handle it.
    bool endsProcess() const;
    // What will happen, with the pid and, for a group, its heaviest members.
    std::string message() const;
    // " The heaviest: a (1 GB), b (2 MB)." or empty.
    std::string heaviestMembersSentence() const;
    // What keeps the signal from taking effect now, after what message()
    // says is sent: " It is held by a debugger (PID 80): …", " It ignores
    // SIGHUP, …", " It is suspended and handles SIGUSR1 itself: …"; empty
    // when it takes effect. Force Quit and an app group's quit say nothing.
    std::string holdSentence() const;
    // The hold, else for a stopped process the resume that follows the
    // signal (" It is suspended: Zentrol resumes it so that it can quit."),
    // else empty.
    std::string receptionSentence() const;
    // "SIGTERM", "SIGKILL", "SIGUSR1": the signal sent.
    std::string signalName() const;

    friend bool operator==(const PendingSignal&, const PendingSignal&) = default;

private:
    // What will happen, as message() begins.
    std::string action() const;
};

std::string_view rawValue(PendingSignal::Kind kind);

}  // namespace zentrol
