#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/process/ProcessKind.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

class ProcessMonitor;

// Which code each process runs, for the Kind column and the sort by kind:
// the architecture in its executable's header, and whether this machine
// runs it natively or translated. While the list needs it, a pass every 5 s
// hands the monitor's processes to a background task that reads only the
// processes and executables not seen before; the published map changes only
// when a pass finds something new. App lines take their main process's kind.
// One instance for the app; GUI thread only.
class ProcessKindProvider : public QObject {
    Q_OBJECT
public:
    static constexpr int passMilliseconds = 5000;
    static constexpr size_t architectureCacheLimit = 3000;

    // A process as far as its kind goes: a pid reused by another program, or
    // a program that changed, is read again.
    struct Key {
        int32_t pid = 0;
        std::optional<std::string> path;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };
    using Cache = std::unordered_map<Key, ProcessKind, KeyHash>;
    using ArchitectureCache = std::unordered_map<std::string, std::vector<MachOArch>>;

    // What a pass reads; both block.
    struct Readers {
        // The architectures in the first 4096 bytes of an executable; empty
        // when it can't be read or is no executable.
        std::function<std::vector<MachOArch>(const std::string& path)> architectures;
        // The kind of a running process given its executable's architectures;
        // none when the process can't be read (it ended).
        std::function<std::optional<ProcessKind>(int32_t pid, const std::vector<MachOArch>& architectures)> kind;

        static Readers live();
    };

    explicit ProcessKindProvider(Readers readers = Readers::live(), QObject* parent = nullptr);
    static ProcessKindProvider& shared();

    // The published kinds by pid, app lines included (negative ids).
    const PidMap<ProcessKind>& kinds() const { return kinds_; }

    // Keeps the kinds of the monitor's processes current until `stop`; the
    // first pass starts at once.
    void refresh(ProcessMonitor& monitor);
    void stop();
    bool isRefreshing() const;

    struct Computed {
        Cache cache;
        ArchitectureCache architectures;
    };
    // The background step: the kinds of these processes, from `cache` where
    // it knows them, else read. Touches nothing shared.
    static Computed computeKinds(const std::vector<std::pair<int32_t, std::optional<std::string>>>& processes,
                                 const Cache& cache, ArchitectureCache architectures, const Readers& readers);
    // The map to publish: each process's kind, and each app's under its id.
    static PidMap<ProcessKind> published(const Cache& cache, const std::vector<std::pair<int32_t, int32_t>>& appMains);

signals:
    void kindsChanged();

private:
    void pass();
    void apply(Computed computed, uint64_t generation);

    Readers readers_;
    QPointer<ProcessMonitor> monitor_;
    uint64_t generation_ = 0;
    bool inFlight_ = false;
    PidMap<ProcessKind> kinds_;
    Cache cache_;
    ArchitectureCache architectures_;
    QTimer timer_;
};

}  // namespace zentrol
