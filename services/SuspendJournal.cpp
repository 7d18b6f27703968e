#include "services/SuspendJournal.h"

#include <csignal>
#include <vector>

#include "core/process/ProcessSafety.h"
#include "core/process/SuspendLedger.h"
#include "zentrol/platform/LiveProcessIdentity.h"
#include "platform/linux/SignalDelivery.h"

namespace zentrol {

std::optional<double> SuspendJournal::startTime(int32_t pid)
{
    const auto identity = LiveProcessIdentity::read(pid);
    if (!identity || !identity->startTime) return std::nullopt;
    return identity->startTime->timeIntervalSince1970();
}

void SuspendJournal::save(const std::set<int32_t>& paused) { save(paused, &SuspendJournal::startTime); }

void SuspendJournal::save(const std::set<int32_t>& paused, const SuspendLedger::StartTimeOf& startTimeOf)
{
    const std::string key(SuspendLedger::defaultsKey);
    if (paused.empty()) {
        store_.remove(key);
        return;
    }
    const auto encoded =
        SuspendLedger::encode(SuspendLedger::entries(std::vector<int32_t>(paused.begin(), paused.end()), startTimeOf));
    if (!encoded) {
        store_.remove(key);
        return;
    }
    store_.setData(key, *encoded);
}

int SuspendJournal::resumeJournaled()
{
    const std::string key(SuspendLedger::defaultsKey);
    const auto restored = SuspendLedger::restore(store_.dataValue(key), &SuspendJournal::startTime,
                                                 [](int32_t pid) { return sendSignal(SIGCONT, pid).hasValue(); });
    if (restored.removeStored) store_.remove(key);
    return restored.resumed;
}

Expected<void, std::string> SuspendJournal::pause(int32_t pid, std::set<int32_t>& paused, std::optional<Date> seenStart)
{
    if (pid <= 0) return sendSignal(SIGSTOP, pid);  // refused, nothing is sent
    const auto identity = LiveProcessIdentity::read(pid);
    const std::optional<Date> current = identity ? identity->startTime : std::nullopt;
    // Without a start time the journal could not tell this process from a
    // later one with its pid, so it is never paused.
    if (!current)
        return Unexpected{ProcessSafety::identityRefusal(identity.has_value(), current, current)
                              .value_or("The process has exited.")};
    if (seenStart)
        if (auto refused = ProcessSafety::identityRefusal(true, seenStart, current)) return Unexpected{std::move(*refused)};

    std::set<int32_t> withPID = paused;
    withPID.insert(pid);
    // The start time just read, so the entry names the process about to be signalled.
    const double start = current->timeIntervalSince1970();
    save(withPID, [&](int32_t journalled) -> std::optional<double> {
        return journalled == pid ? std::optional<double>(start) : startTime(journalled);
    });
    // The signal goes only to the process whose start time was journalled.
    if (auto sent = sendSignal(SIGSTOP, SignalTarget::of(pid, *identity)); !sent) {
        save(paused);
        return sent;
    }
    paused = std::move(withPID);
    return {};
}

Expected<void, std::string> SuspendJournal::resume(int32_t pid, std::set<int32_t>& paused)
{
    if (auto sent = sendSignal(SIGCONT, pid); !sent) return sent;
    paused.erase(pid);
    save(paused);
    return {};
}

void SuspendJournal::resumeAll(std::set<int32_t>& paused)
{
    for (const int32_t pid : paused)
        if (pid >= 1) (void)sendSignal(SIGCONT, pid);
    paused.clear();
    save(paused);
}

}  // namespace zentrol
