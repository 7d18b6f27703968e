#include "Zentrol/ProcessList/ProcessKindProvider.h"

#include <QThreadPool>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "core/process/AppGrouping.h"
#include "platform/linux/ProcessFactsReader.h"

namespace zentrol {

size_t ProcessKindProvider::KeyHash::operator()(const Key& key) const
{
    const size_t h = std::hash<int32_t>()(key.pid);
    return key.path ? h ^ (std::hash<std::string>()(*key.path) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)) : h;
}

ProcessKindProvider::Readers ProcessKindProvider::Readers::live()
{
    return {[](const std::string& path) { return ProcessFactsReader::executableArchitectures(path); },
            [](int32_t pid, const std::vector<MachOArch>& architectures) {
                return ProcessFactsReader::processKind(pid, architectures);
            }};
}

ProcessKindProvider::ProcessKindProvider(Readers readers, QObject* parent) : QObject(parent), readers_(std::move(readers))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &ProcessKindProvider::pass);
}

ProcessKindProvider& ProcessKindProvider::shared()
{
    static ProcessKindProvider* provider = new ProcessKindProvider;
    return *provider;
}

bool ProcessKindProvider::isRefreshing() const { return !monitor_.isNull(); }

void ProcessKindProvider::refresh(ProcessMonitor& monitor)
{
    if (monitor_ == &monitor) return;
    monitor_ = &monitor;
    ++generation_;
    timer_.stop();
    if (!inFlight_) pass();
}

void ProcessKindProvider::stop()
{
    if (!monitor_) return;
    monitor_ = nullptr;
    // A pass under way stores nothing.
    ++generation_;
    timer_.stop();
}

ProcessKindProvider::Computed ProcessKindProvider::computeKinds(
    const std::vector<std::pair<int32_t, std::optional<std::string>>>& processes, const Cache& cache,
    ArchitectureCache architectures, const Readers& readers)
{
    Computed out;
    out.architectures = std::move(architectures);
    for (const auto& [pid, path] : processes) {
        if (pid <= 0) continue;
        Key key{pid, path};
        if (const auto known = cache.find(key); known != cache.end()) {
            out.cache.emplace(std::move(key), known->second);
            continue;
        }
        std::vector<MachOArch> found;
        if (path) {
            // Read once per path, also when it can't be read.
            auto it = out.architectures.find(*path);
            if (it == out.architectures.end()) it = out.architectures.emplace(*path, readers.architectures(*path)).first;
            found = it->second;
        }
        // A process that can't be read now is tried again at the next pass.
        if (const auto kind = readers.kind(pid, found)) out.cache.emplace(std::move(key), *kind);
    }
    return out;
}

PidMap<ProcessKind> ProcessKindProvider::published(const Cache& cache, const std::vector<std::pair<int32_t, int32_t>>& appMains)
{
    PidMap<ProcessKind> kinds;
    for (const auto& [key, kind] : cache) kinds[key.pid] = kind;
    for (const auto& [app, main] : appMains)
        if (const auto it = kinds.find(main); it != kinds.end()) kinds[app] = it->second;
    return kinds;
}

void ProcessKindProvider::pass()
{
    if (!monitor_ || inFlight_) return;
    inFlight_ = true;
    std::vector<std::pair<int32_t, std::optional<std::string>>> processes;
    processes.reserve(monitor_->rows().size());
    for (const ProcessRow& row : monitor_->rows()) processes.emplace_back(row.sample.pid, row.sample.path);
    const uint64_t generation = generation_;
    QPointer<ProcessKindProvider> self(this);
    QThreadPool::globalInstance()->start(
        [self, generation, processes = std::move(processes), cache = cache_, architectures = architectures_,
         readers = readers_]() mutable {
            Computed computed = computeKinds(processes, cache, std::move(architectures), readers);
            onGuiThread(self, [self, generation, computed = std::move(computed)]() mutable {
                self->apply(std::move(computed), generation);
            });
        });
}

void ProcessKindProvider::apply(Computed computed, uint64_t generation)
{
    inFlight_ = false;
    if (generation != generation_ || !monitor_) {
        // Stopped or restarted meanwhile: this pass counts for nothing.
        if (monitor_) pass();
        return;
    }
    cache_ = std::move(computed.cache);
    if (computed.architectures.size() > architectureCacheLimit) computed.architectures.clear();
    architectures_ = std::move(computed.architectures);
    // An app takes its main process's kind, or its first member's.
    std::vector<std::pair<int32_t, int32_t>> appMains;
    for (const AppGroup& group : monitor_->grouping().groups) {
        if (group.mainPID) appMains.emplace_back(group.id, *group.mainPID);
        else if (!group.members.empty()) appMains.emplace_back(group.id, group.members.front().sample.pid);
    }
    PidMap<ProcessKind> kinds = published(cache_, appMains);
    if (kinds != kinds_) {
        kinds_ = std::move(kinds);
        emit kindsChanged();
    }
    timer_.start(passMilliseconds);
}

}  // namespace zentrol
