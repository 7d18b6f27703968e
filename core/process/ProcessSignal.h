#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/process/ProcessSafety.h"
#include "core/common/EnumRaw.h"

namespace zentrol {

// The Unix signals the user may send besides quit, force quit, pause and resume.
enum class ProcessSignal { hangup, interrupt, quit, abort, user1, user2, info };

constexpr std::string_view rawValue(ProcessSignal signal)
{
    switch (signal) {
    case ProcessSignal::hangup: return "hangup";
    case ProcessSignal::interrupt: return "interrupt";
    case ProcessSignal::quit: return "quit";
    case ProcessSignal::abort: return "abort";
    case ProcessSignal::user1: return "user1";
    case ProcessSignal::user2: return "user2";
    case ProcessSignal::info: return "info";
    }
    return "hangup";
}

template <>
struct EnumCases<ProcessSignal> {
    static constexpr std::array all{ProcessSignal::hangup, ProcessSignal::interrupt, ProcessSignal::quit,
                                    ProcessSignal::abort,  ProcessSignal::user1,     ProcessSignal::user2,
                                    ProcessSignal::info};
};

std::string_view shortName(ProcessSignal signal);
std::string_view title(ProcessSignal signal);
std::string_view explanation(ProcessSignal signal);
// The signal's entry in a Send Signal menu: "Hangup (HUP)…".
std::string entryTitle(ProcessSignal signal);
// Whether the program ends unless it handles the signal.
bool endsByDefault(ProcessSignal signal);

// The signal numbers of one system. They differ between systems (SIGUSR1 is
// 30 on a Mac and 10 here, where 30 is SIGPWR), so a signal is always sent by
// its name: `linuxProfile()` is built from <signal.h>, the Mac's numbers are
// data for parsing what a user typed there and nothing else.
struct ProcessSignalProfile {
    std::array<std::optional<int>, EnumCases<ProcessSignal>::all.size()> numbers;

    // Absent when the system has no such signal.
    std::optional<int> number(ProcessSignal signal) const;
    // Why the signal can't be sent on this system, or nothing when it can.
    std::optional<std::string> unavailableReason(ProcessSignal signal) const;

    static ProcessSignalProfile macOSProfile();
    static ProcessSignalProfile linuxProfile();
    // The profile of the running program.
    static const ProcessSignalProfile& current();
};

// Typed text ("HUP", "-SIGHUP", "user defined 1", "10") as a signal; numbers
// are read in the given profile.
std::optional<ProcessSignal> parseProcessSignal(std::string_view text, const ProcessSignalProfile& profile);

// Why no signal may be sent to this process, or nothing when one may: the
// quit's refusal, then another user's process.
std::optional<std::string> processSignalRefusal(int32_t pid, std::string_view name, ProcessSafety::Runs runs,
                                                uint32_t uid, uint32_t currentUID, int32_t ownPID,
                                                const ProcessSafety::Profile& safety = ProcessSafety::Profile::linuxProfile());

// The same for one signal: also refused when this system lacks it.
std::optional<std::string> processSignalRefusal(ProcessSignal signal, const ProcessSignalProfile& profile, int32_t pid,
                                                std::string_view name, ProcessSafety::Runs runs, uint32_t uid,
                                                uint32_t currentUID, int32_t ownPID,
                                                const ProcessSafety::Profile& safety = ProcessSafety::Profile::linuxProfile());

}  // namespace zentrol
