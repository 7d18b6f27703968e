#include "services/SuspendJournal.h"

#include <csignal>
#include <cmath>

#include "core/common/StoredDamage.h"
#include "core/process/ProcessSafety.h"
#include "core/process/SuspendLedger.h"
#include "platform/linux/SignalDelivery.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {

namespace {

// The start time of what a pid names is "the same" within this tolerance.
bool sameStart(Date a, Date b) { return std::fabs(a.timeIntervalSince(b)) < 0.001; }

}  // namespace

std::optional<double> SuspendJournal::startTime(int32_t pid)
{
    const auto identity = LiveProcessIdentity::read(pid);
    if (!identity || !identity->startTime) return std::nullopt;
    return identity->startTime->timeIntervalSince1970();
}

void SuspendJournal::save(const PausedProcesses& paused)
{
    const std::string key(SuspendLedger::defaultsKey);
    if (paused.empty()) {
        store_.remove(key);
        return;
    }
    std::vector<SuspendLedgerEntry> entries;
    entries.reserve(paused.size());
    for (const auto& [pid, start] : paused) entries.push_back({pid, start.timeIntervalSince1970()});
    const auto encoded = SuspendLedger::encode(entries);
    if (!encoded) {
        store_.remove(key);
        return;
    }
    store_.setData(key, *encoded);
}

int SuspendJournal::resumeJournaled()
{
    const std::string key(SuspendLedger::defaultsKey);
    const auto stored = store_.dataValue(key);
    const auto entries = SuspendLedger::decode(stored);
    if (store_.object(key) && (!stored || !SuspendLedger::readsInFull(stored))) {
        // Kept before the key is acted on, as removing it would lose the rest.
        const bool partly = !entries.empty();
        if (const auto kept = store_.keepValueAside(key))
            damage_ = StoredDamage::keptInSettings("list of paused processes",
                                                   partly ? "resuming the ones it could read" : "resuming none of them",
                                                   *kept, false, partly);
        else
            return 0;  // never acted on, so never removed
    }
    std::map<int32_t, double> recorded;
    for (const auto& entry : entries) recorded.emplace(entry.pid, entry.startTime);
    // The ledger picks the entries whose process still started when recorded;
    // the signal then pins that process and checks its start time again, so
    // a pid reused in between is not resumed either.
    const auto restored = SuspendLedger::restore(stored, &SuspendJournal::startTime, [&](int32_t pid) {
        const auto it = recorded.find(pid);
        if (it == recorded.end()) return false;
        SignalTarget target{pid, Date::fromTimeIntervalSince1970(it->second), std::nullopt, std::nullopt};
        return sendSignal(SIGCONT, target).hasValue();
    });
    if (restored.removeStored) store_.remove(key);
    return restored.resumed;
}

Expected<void, std::string> SuspendJournal::pause(int32_t pid, PausedProcesses& paused, std::optional<Date> seenStart)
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

    PausedProcesses withPID = paused;
    withPID[pid] = *current;
    save(withPID);
    // The signal goes only to the process whose start time was journalled.
    if (auto sent = sendSignal(SIGSTOP, SignalTarget::of(pid, *identity)); !sent) {
        save(paused);
        return sent;
    }
    paused = std::move(withPID);
    return {};
}

Expected<void, std::string> SuspendJournal::resume(int32_t pid, PausedProcesses& paused, std::optional<Date> seenStart)
{
    const auto it = paused.find(pid);
    const std::optional<Date> start = it != paused.end() ? std::optional<Date>(it->second) : seenStart;
    // Without a start time the signal is refused: nothing proves which process the pid names.
    if (auto sent = sendSignal(SIGCONT, SignalTarget{pid, start, std::nullopt, std::nullopt}); !sent) {
        if (it != paused.end()) {
            // The process the app paused has gone: nothing is left to resume.
            const auto identity = LiveProcessIdentity::read(pid);
            if (!identity || (identity->startTime && !sameStart(*identity->startTime, it->second))) {
                paused.erase(it);
                save(paused);
            }
        }
        return sent;
    }
    paused.erase(pid);
    save(paused);
    return {};
}

std::vector<SuspendJournal::ResumeFailure> SuspendJournal::resumeAll(PausedProcesses& paused)
{
    std::vector<ResumeFailure> failures;
    for (const auto& [pid, start] : paused) {
        if (pid < 1) {
            failures.push_back({pid, "Not a process."});
            continue;
        }
        if (auto sent = sendSignal(SIGCONT, SignalTarget{pid, start, std::nullopt, std::nullopt}); !sent)
            failures.push_back({pid, sent.error()});
    }
    paused.clear();
    save(paused);
    return failures;
}

bool SuspendJournal::keepRunning(PausedProcesses& paused, const std::map<int32_t, std::optional<Date>>& running)
{
    bool dropped = false;
    for (auto it = paused.begin(); it != paused.end();) {
        const auto row = running.find(it->first);
        const bool same = row != running.end() && row->second && sameStart(*row->second, it->second);
        if (same) {
            ++it;
        } else {
            it = paused.erase(it);
            dropped = true;
        }
    }
    return dropped;
}

}  // namespace zentrol
