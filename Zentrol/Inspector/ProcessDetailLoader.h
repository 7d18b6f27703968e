#pragma once

#include <QObject>

#include <functional>
#include <optional>

#include "Zentrol/Inspector/InspectorDetailsLoader.h"
#include "core/process/InspectorV3Facts.h"

namespace zentrol {

// The process detail's loading state on the GUI thread: the first load when
// a process is shown, a light refresh on every sample, an immediate refresh
// when the open files are asked for. Keyed by pid and start time: a pid
// that a new process took is loaded afresh, and a reading that arrives for
// a process no longer shown is dropped.
class ProcessDetailLoader final : public QObject {
    Q_OBJECT

public:
    // The blocking readings, run off the GUI thread.
    struct Readers {
        std::function<InspectorDetails(const InspectorDetailsRequest&)> load;
        std::function<InspectorDetails(InspectorDetails, const InspectorDetailsRequest&)> refresh;
        // What the request's executable tells, and of a live process its own
        // record; nothing of another process that took its pid.
        std::function<InspectorV3Facts(const InspectorDetailsRequest&)> facts;
        std::function<std::optional<CPUTimeSplit>(const InspectorDetailsRequest&)> cpuTime;
    };
    // The shared details loader and the facts of this machine.
    static Readers liveReaders();

    explicit ProcessDetailLoader(Readers readers, QObject* parent = nullptr);

    // Shows a process, live or ended. Another process (pid or start time)
    // starts from empty details and loads (of an ended one, only what its
    // path tells: its pid is never read again); the same one only takes the
    // new names and whether it has ended, and keeps what was loaded.
    void show(const InspectorDetailsRequest& request, bool ended);
    // A new sample: a light refresh while loaded and live.
    void sampleArrived();
    void setShowFiles(bool show);

    const InspectorDetailsRequest& request() const { return request_; }
    const InspectorDetails& details() const { return details_; }
    const InspectorV3Facts& facts() const { return facts_; }
    // True once the first load's details and facts are both in.
    bool loaded() const { return loaded_; }
    bool showFiles() const { return showFiles_; }

signals:
    void changed();

private:
    void load();
    void refresh();

    Readers readers_;
    InspectorDetailsRequest request_;
    bool shown_ = false;
    bool ended_ = false;
    bool showFiles_ = false;
    bool loaded_ = false;
    uint64_t generation_ = 0;  // of the process shown; a reading of an older one is dropped
    InspectorDetails details_;
    InspectorV3Facts facts_;
};

}  // namespace zentrol
