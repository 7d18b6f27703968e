#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "core/process/ProcessSignal.h"

namespace zentrol {

// An action on a process that waits for the user's confirmation: what to do,
// to which process as it was when the user asked, and the texts of the
// dialog that asks. Nothing here sends anything; the confirmation re-checks
// the process and acts (Zentrol/Overview/SignalConfirmation).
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

    // "123-signal-user1", "123-forceQuit".
    std::string id() const;
    // "Quit “name”?", "Send User Defined 1 to “name”?"
    std::string title() const;
    // "Quit", "Force Quit", "Suspend", "Resume", "Send USR1"
    std::string confirmTitle() const;
    // Every kind but the information request and resume.
    bool isDestructive() const;
    // What will happen, with the pid and, for a group, its heaviest members.
    std::string message() const;
    // " The heaviest: a (1 GB), b (2 MB)." or empty.
    std::string heaviestMembersSentence() const;

    friend bool operator==(const PendingSignal&, const PendingSignal&) = default;
};

std::string_view rawValue(PendingSignal::Kind kind);

}  // namespace zentrol
