#include "Zentrol/ProcessList/FilterFactsProvider.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "platform/linux/LinuxProcessIntrospection.h"
#include "platform/linux/ProcessFactsReader.h"

namespace zentrol {

struct FilterFactsProvider::Result {
    std::optional<std::unordered_map<int32_t, std::vector<uint16_t>>> ports;
    std::optional<std::unordered_set<int32_t>> intel;
    std::optional<std::unordered_set<int32_t>> unsignedPIDs;
    std::optional<std::unordered_map<std::string, bool>> cache;
};

FilterFactsProvider::FilterFactsProvider(ProcessIntrospection* introspection, QObject* parent)
    : QObject(parent), introspection_(introspection ? introspection : &LinuxProcessIntrospection::shared()),
      timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &FilterFactsProvider::pass);
}

FilterFactsProvider& FilterFactsProvider::shared()
{
    static FilterFactsProvider* provider = new FilterFactsProvider;
    return *provider;
}

ProcessFilterFacts FilterFactsProvider::facts(const ProcessFilterQuery& query, const ProcessMonitor& monitor) const
{
    const auto needs = query.needs();
    ProcessFilterFacts facts;
    if (needs.empty()) return facts;
    facts.now = monitor.lastUpdated();
    for (int32_t pid : monitor.suspendedPIDs()) facts.suspended.insert(pid);
    facts.appNames = monitor.insights().appNames();
    if (needs.contains(ProcessFilterNeed::ports)) facts.ports = ports_;
    if (needs.contains(ProcessFilterNeed::unsignedCode)) facts.unsignedCode = unsigned_;
    if (needs.contains(ProcessFilterNeed::intel)) facts.intel = intel_;
    return facts;
}

void FilterFactsProvider::run(const std::set<ProcessFilterNeed>& needs, ProcessMonitor& monitor, const void* asker)
{
    std::set<ProcessFilterNeed> gathered;
    for (ProcessFilterNeed n : {ProcessFilterNeed::ports, ProcessFilterNeed::unsignedCode, ProcessFilterNeed::intel}) {
        if (needs.contains(n)) gathered.insert(n);
    }
    if (gathered.empty()) askers_.erase(asker);
    else askers_[asker] = std::move(gathered);
    std::set<ProcessFilterNeed> wanted;
    for (const auto& [who, theirs] : askers_) wanted.insert(theirs.begin(), theirs.end());
    if (wanted == wanted_ && (wanted.empty() || monitor_ == &monitor)) return;
    wanted_ = std::move(wanted);
    // A withdrawing asker may be going down with its monitor: keep none of it.
    if (!wanted_.empty()) monitor_ = &monitor;
    ++generation_;
    timer_->stop();
    if (!wanted_.empty() && !inFlight_) pass();
}

std::unordered_set<int32_t> FilterFactsProvider::unsignedPIDs(const std::vector<std::pair<int32_t, std::string>>& programs,
                                                              std::unordered_map<std::string, bool>& cache,
                                                              ProcessIntrospection& introspection)
{
    std::unordered_set<int32_t> result;
    for (const auto& [pid, path] : programs) {
        auto it = cache.find(path);
        if (it == cache.end()) {
            const auto status = introspection.codeSignature(path).status;
            const bool verdict =
                status == CodeSignatureSummary::Status::adHoc || status == CodeSignatureSummary::Status::unsigned_;
            it = cache.emplace(path, verdict).first;
        }
        if (it->second) result.insert(pid);
    }
    return result;
}

void FilterFactsProvider::pass()
{
    if (wanted_.empty() || !monitor_ || inFlight_) return;
    inFlight_ = true;
    const uint64_t generation = generation_;
    const std::set<ProcessFilterNeed> wanted = wanted_;
    const uint32_t uid = monitor_->currentUID();
    std::vector<std::pair<int32_t, std::string>> mine;
    std::vector<int32_t> all;
    std::vector<std::pair<int32_t, std::string>> programs;
    for (const ProcessRow& row : monitor_->rows()) {
        const auto& s = row.sample;
        all.push_back(s.pid);
        if (s.uid == uid && s.pid > 0) mine.emplace_back(s.pid, s.name);
        if (s.path) programs.emplace_back(s.pid, *s.path);
    }
    auto cache = signatureCache_;
    ProcessIntrospection* introspection = introspection_;
    QPointer<FilterFactsProvider> self(this);
    QThreadPool::globalInstance()->start([=, cache = std::move(cache)]() mutable {
        Result result;
        if (wanted.contains(ProcessFilterNeed::ports)) {
            std::unordered_map<int32_t, std::vector<uint16_t>> ports;
            for (const auto& [pid, name] : mine) {
                for (const ListeningSocket& socket : introspection->listeningSockets(pid, name, true)) {
                    ports[socket.pid].push_back(socket.port);
                }
            }
            result.ports = std::move(ports);
        }
        if (wanted.contains(ProcessFilterNeed::intel)) {
            const auto pids = ProcessFactsReader::intelPIDs(all);
            result.intel = std::unordered_set<int32_t>(pids.begin(), pids.end());
        }
        if (wanted.contains(ProcessFilterNeed::unsignedCode)) {
            result.unsignedPIDs = unsignedPIDs(programs, cache, *introspection);
            result.cache = std::move(cache);
        }
        onGuiThread(self, [self, result = std::move(result), generation] { self->apply(result, generation); });
    });
}

void FilterFactsProvider::apply(const Result& result, uint64_t generation)
{
    inFlight_ = false;
    bool changed = false;
    if (result.ports && *result.ports != ports_) {
        ports_ = *result.ports;
        changed = true;
    }
    if (result.intel && result.intel != intel_) {
        intel_ = result.intel;
        changed = true;
    }
    if (result.cache) signatureCache_ = result.cache->size() > signatureCacheLimit ? decltype(signatureCache_){} : *result.cache;
    if (result.unsignedPIDs && result.unsignedPIDs != unsigned_) {
        unsigned_ = result.unsignedPIDs;
        changed = true;
    }
    if (changed) emit factsChanged();
    // A change of needs while this pass ran starts the next pass at once.
    if (wanted_.empty()) return;
    timer_->start(generation == generation_ ? passMilliseconds : 0);
}

}  // namespace zentrol
