#pragma once

#include <QObject>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/common/Clock.h"
#include "core/common/EnumRaw.h"
#include "core/common/Expected.h"
#include "core/health/HealthDiagnosis.h"
#include "core/network/ports/ListeningSocket.h"
#include "core/process/ProcessRow.h"
#include "core/process/ThroughputCalculator.h"
#include "core/system/HostCPUUsage.h"
#include "core/system/MemorySnapshot.h"
#include "core/system/PowerStatus.h"
#include "services/MonitorSnapshot.h"
#include "zentrol/desktop/RunningApplications.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {

class ProcessMonitor;
class SettingsStore;

// What a Shortcuts action works on: the live monitor's readings when they
// are recent, else a fresh snapshot's.
struct IntentReadings {
    std::vector<ProcessRow> rows;
    std::optional<HostCPUUsage> cpu;
    std::optional<MemorySnapshot> memory;
    std::optional<Throughput> network;
    std::optional<Throughput> disk;
    std::optional<double> gpu;
    std::optional<PowerStatus> power;
    HealthDiagnosis health;

    // Recent means rows and a CPU figure, updated less than 15 s before `now`.
    static bool isFresh(const ProcessMonitor& monitor, Date now);
    static IntentReadings fromMonitor(const ProcessMonitor& monitor);
    // A fresh snapshot, its processes named after the running applications.
    static IntentReadings fromSnapshot(const MonitorSnapshot& snapshot, const std::vector<RunningApplication>& apps,
                                       HealthDiagnosis health);
};

// Why an action failed; `text` is what the user sees.
struct IntentError {
    enum class Kind { notRunning, refused, failed, cancelled };
    Kind kind = Kind::failed;
    std::string text;

    static IntentError notRunning(std::string_view app);
    static IntentError refused(std::string text) { return {Kind::refused, std::move(text)}; }
    static IntentError failed(std::string text) { return {Kind::failed, std::move(text)}; }
    static IntentError cancelled() { return {Kind::cancelled, "The request was cancelled."}; }
    friend bool operator==(const IntentError&, const IntentError&) = default;
};

// An action's answer: the dialog sentence and the value it returns.
struct IntentAnswer {
    using Value = std::variant<std::monostate, double, std::string, std::vector<std::string>>;
    std::string dialog;
    Value value;
    friend bool operator==(const IntentAnswer&, const IntentAnswer&) = default;
};

using IntentResult = Expected<IntentAnswer, IntentError>;

enum class MacReadingMetric { cpu, memory, gpu, battery, download, upload, diskRead, diskWrite };

constexpr std::string_view rawValue(MacReadingMetric m)
{
    switch (m) {
    case MacReadingMetric::cpu: return "cpu";
    case MacReadingMetric::memory: return "memory";
    case MacReadingMetric::gpu: return "gpu";
    case MacReadingMetric::battery: return "battery";
    case MacReadingMetric::download: return "download";
    case MacReadingMetric::upload: return "upload";
    case MacReadingMetric::diskRead: return "diskRead";
    case MacReadingMetric::diskWrite: return "diskWrite";
    }
    return "cpu";
}

template <>
struct EnumCases<MacReadingMetric> {
    static constexpr std::array all{MacReadingMetric::cpu,      MacReadingMetric::memory, MacReadingMetric::gpu,
                                    MacReadingMetric::battery,  MacReadingMetric::download, MacReadingMetric::upload,
                                    MacReadingMetric::diskRead, MacReadingMetric::diskWrite};
};

// "CPU Usage", "Percent", "cpu"; and the dialog's label, "CPU usage".
std::string_view title(MacReadingMetric m);
std::string_view subtitle(MacReadingMetric m);
std::string_view systemImage(MacReadingMetric m);
std::string_view dialogLabel(MacReadingMetric m);
std::optional<double> value(MacReadingMetric m, const IntentReadings& readings);
// Percentages as whole numbers with "%", halves away from zero; rates as byte rates.
std::string formatted(MacReadingMetric m, double value);

enum class BusiestAppMetric { cpu, memory };

constexpr std::string_view rawValue(BusiestAppMetric m) { return m == BusiestAppMetric::cpu ? "cpu" : "memory"; }

template <>
struct EnumCases<BusiestAppMetric> {
    static constexpr std::array all{BusiestAppMetric::cpu, BusiestAppMetric::memory};
};

// The four read-only actions' answers from readings already gathered.
struct ShortcutsAnswers {
    static IntentResult macReading(MacReadingMetric metric, const IntentReadings& readings);
    static IntentResult busiestApp(BusiestAppMetric metric, const IntentReadings& readings);
    static IntentResult macHealth(const IntentReadings& readings);
    // Checked before anything is read.
    static std::optional<IntentError> portRefusal(int64_t port);
    // The processes of this user whose sockets are looked at.
    static std::vector<std::pair<int32_t, std::string>> portCandidates(const IntentReadings& readings, uint32_t uid);
    static IntentResult portAnswer(uint16_t port, const std::vector<ListeningSocket>& sockets);
};

// Asks the user to confirm, and answers later on the GUI thread.
class QuitConfirmation {
public:
    virtual ~QuitConfirmation() = default;
    virtual void confirm(const std::string& message, std::function<void(bool confirmed)> answer) = 0;
};

// The five Shortcuts actions, run inside the app without opening a window:
// Get Mac Reading, Get Busiest App, Get Mac Health, Who Is Using Port and
// Quit App. Each answers once, later, on the GUI thread. Slow work (a fresh
// snapshot, the socket scan) runs off it.
class ShortcutsActions : public QObject {
    Q_OBJECT
public:
    using Reply = std::function<void(IntentResult)>;

    struct Dependencies {
        const Clock& clock;
        SettingsStore& settings;
        RunningApplications& runningApplications;
        QuitConfirmation& confirmation;
        // A fresh two-pass snapshot and its diagnosis; blocking, run off the GUI thread.
        std::function<std::pair<MonitorSnapshot, HealthDiagnosis>()> freshSnapshot;
        // The listening TCP sockets of these processes; blocking.
        std::function<std::vector<ListeningSocket>(const std::vector<std::pair<int32_t, std::string>>&)> listeners;
        // A live process's identity; none when the pid names none.
        std::function<std::optional<LiveProcessIdentity>(int32_t pid)> identity;
        uint32_t realUID = 0;
        int32_t ownPID = 0;
    };

    // The app's own: this machine, the shared monitor when there is one.
    static Dependencies machineDependencies(const Clock& clock, SettingsStore& settings,
                                            RunningApplications& runningApplications, QuitConfirmation& confirmation);

    explicit ShortcutsActions(Dependencies dependencies, QObject* parent = nullptr);

    // The readings: the shared monitor's when fresh, else a fresh snapshot.
    void gather(std::function<void(IntentReadings)> done);

    void getMacReading(MacReadingMetric metric, Reply reply);
    void getBusiestApp(BusiestAppMetric metric, Reply reply);
    void getMacHealth(Reply reply);
    void whoIsUsingPort(int64_t port, Reply reply);
    void quitApp(const std::string& app, Reply reply);

private:
    struct QuitTarget;
    void quitResolved(std::shared_ptr<QuitTarget> target, Reply reply);
    void quitConfirmed(std::shared_ptr<QuitTarget> target, Reply reply);

    Dependencies deps_;
};

}  // namespace zentrol
