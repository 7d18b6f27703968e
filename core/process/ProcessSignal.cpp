#include "core/process/ProcessSignal.h"

#include <csignal>
#include <cstdint>

#include "core/process/ProcessSafety.h"
#include "core/common/AsciiText.h"

namespace zentrol {
namespace {

struct SignalText {
    std::string_view shortName;
    std::string_view title;
    std::string_view explanation;
};

constexpr std::array<SignalText, 7> texts{{
    {"HUP", "Hangup", "Many servers reload their configuration on SIGHUP; other programs exit."},
    {"INT", "Interrupt", "The same as pressing Control-C in Terminal. Most programs stop."},
    {"QUIT", "Quit", "Asks the program to quit and write a core dump if it's set up to."},
    {"ABRT", "Abort", "Stops the program immediately with a crash report. Unsaved work is lost."},
    {"USR1", "User Defined 1", "Its meaning depends on the program; unless it handles the signal, it exits."},
    {"USR2", "User Defined 2", "Its meaning depends on the program; unless it handles the signal, it exits."},
    {"INFO", "Information Request", "Asks the program to print its status, like Control-T in Terminal. Most ignore it."},
}};

const SignalText& textOf(ProcessSignal signal) { return texts[static_cast<size_t>(signal)]; }

// A signed 32-bit decimal: an optional sign, then digits only.
std::optional<int32_t> decimalInt32(std::string_view text)
{
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value > int64_t{1} << 31) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

std::string_view shortName(ProcessSignal signal) { return textOf(signal).shortName; }
std::string_view title(ProcessSignal signal) { return textOf(signal).title; }
std::string_view explanation(ProcessSignal signal) { return textOf(signal).explanation; }
std::string entryTitle(ProcessSignal signal)
{
    return std::string(title(signal)) + " (" + std::string(shortName(signal)) + ")…";
}
bool endsByDefault(ProcessSignal signal) { return signal != ProcessSignal::info; }

std::optional<int> ProcessSignalProfile::number(ProcessSignal signal) const
{
    return numbers[static_cast<size_t>(signal)];
}

std::optional<std::string> ProcessSignalProfile::unavailableReason(ProcessSignal signal) const
{
    if (number(signal)) return std::nullopt;
    return "This system has no SIG" + std::string(shortName(signal)) + ", so " + std::string(title(signal)) +
           " can’t be sent.";
}

ProcessSignalProfile ProcessSignalProfile::macOSProfile() { return {{1, 2, 3, 6, 30, 31, 29}}; }

ProcessSignalProfile ProcessSignalProfile::linuxProfile()
{
    // By name, never by number; Linux has no SIGINFO.
    return {{SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2, std::nullopt}};
}

const ProcessSignalProfile& ProcessSignalProfile::current()
{
    static const ProcessSignalProfile profile = linuxProfile();
    return profile;
}

std::optional<ProcessSignal> parseProcessSignal(std::string_view text, const ProcessSignalProfile& profile)
{
    const std::string lowered = AsciiText::lowercased(AsciiText::trimmed(text));
    std::string_view rest(lowered);
    if (rest.substr(0, 1) == "-") rest.remove_prefix(1);
    if (rest.substr(0, 3) == "sig") rest.remove_prefix(3);

    if (const auto value = decimalInt32(rest)) {
        for (ProcessSignal signal : EnumCases<ProcessSignal>::all)
            if (profile.number(signal) == *value) return signal;
        return std::nullopt;
    }
    for (ProcessSignal signal : EnumCases<ProcessSignal>::all) {
        if (AsciiText::lowercased(shortName(signal)) == rest || AsciiText::lowercased(title(signal)) == rest ||
            rawValue(signal) == rest)
            return signal;
    }
    return std::nullopt;
}

std::optional<std::string> processSignalRefusal(int32_t pid, std::string_view name, ProcessSafety::Runs runs,
                                                uint32_t uid, uint32_t currentUID, int32_t ownPID,
                                                const ProcessSafety::Profile& safety)
{
    if (auto refusal = ProcessSafety::quitRefusal(pid, name, runs, ownPID, safety)) return refusal;
    if (uid == currentUID) return std::nullopt;
    return std::string(name) + " belongs to another user or the system.";
}

std::optional<std::string> processSignalRefusal(ProcessSignal signal, const ProcessSignalProfile& profile, int32_t pid,
                                                std::string_view name, ProcessSafety::Runs runs, uint32_t uid,
                                                uint32_t currentUID, int32_t ownPID, const ProcessSafety::Profile& safety)
{
    if (auto refusal = processSignalRefusal(pid, name, runs, uid, currentUID, ownPID, safety)) return refusal;
    return profile.unavailableReason(signal);
}

}  // namespace zentrol
