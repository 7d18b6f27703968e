#pragma once

#include <QObject>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/process/ProcessFilterQuery.h"

namespace zentrol {

class ProcessMonitor;
class ProcessIntrospection;

// The facts some filter words need beyond a process row: listening ports,
// unsigned programs and processes running foreign-architecture code are
// gathered off the GUI thread, every 5 s and only while a search needs them;
// new process, suspended and app names come from the monitor. One instance
// for the app; GUI thread only.
class FilterFactsProvider : public QObject {
    Q_OBJECT
public:
    static constexpr size_t signatureCacheLimit = 3000;
    static constexpr int passMilliseconds = 5000;

    explicit FilterFactsProvider(ProcessIntrospection* introspection = nullptr, QObject* parent = nullptr);
    static FilterFactsProvider& shared();

    const std::unordered_map<int32_t, std::vector<uint16_t>>& ports() const { return ports_; }
    const std::optional<std::unordered_set<int32_t>>& unsignedPIDs() const { return unsigned_; }
    const std::optional<std::unordered_set<int32_t>>& intel() const { return intel_; }

    // The facts a query needs: everything empty when it needs none.
    ProcessFilterFacts facts(const ProcessFilterQuery& query, const ProcessMonitor& monitor) const;
    // Keeps the gathered facts that `needs` names fresh for `asker` (the
    // search field, or a palette whose words need them); an empty set (or one
    // without ports, unsigned or intel) withdraws the asker. Gathering goes
    // on while any asker needs something.
    void run(const std::set<ProcessFilterNeed>& needs, ProcessMonitor& monitor, const void* asker = nullptr);
    bool isRunning() const { return !wanted_.empty(); }
    // One pass now (tests; the loop's own passes call it too).
    void pass();

    // The unsigned or ad-hoc signed among (pid, path); verdicts come from and go to the cache.
    static std::unordered_set<int32_t> unsignedPIDs(const std::vector<std::pair<int32_t, std::string>>& programs,
                                                    std::unordered_map<std::string, bool>& cache,
                                                    ProcessIntrospection& introspection);

signals:
    void factsChanged();

private:
    struct Result;
    void apply(const Result& result, uint64_t generation);

    ProcessIntrospection* introspection_;
    ProcessMonitor* monitor_ = nullptr;
    std::map<const void*, std::set<ProcessFilterNeed>> askers_;
    std::set<ProcessFilterNeed> wanted_;
    uint64_t generation_ = 0;
    bool inFlight_ = false;
    std::unordered_map<int32_t, std::vector<uint16_t>> ports_;
    std::optional<std::unordered_set<int32_t>> unsigned_;
    std::optional<std::unordered_set<int32_t>> intel_;
    std::unordered_map<std::string, bool> signatureCache_;
    class QTimer* timer_;
};

}  // namespace zentrol
