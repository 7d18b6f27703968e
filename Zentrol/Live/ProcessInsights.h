#pragma once

#include <QObject>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/alerts/AlertFiring.h"
#include "core/alerts/AlertRuleSet.h"
#include "core/alerts/AppLimitEngine.h"
#include "core/alerts/DevIdleAlertEngine.h"
#include "core/alerts/SystemAlertEngine.h"
#include "core/common/Date.h"
#include "core/common/UUID.h"
#include "core/network/ports/DevIdleTracker.h"
#include "core/process/AppGrouping.h"
#include "core/process/EndedProcess.h"
#include "core/process/ProcessLifecycleTracker.h"
#include "core/process/RestartLoop.h"
#include "services/SamplerDemandBoard.h"

namespace zentrol {

class ProcessMonitor;

// Where the alerts of a tick go: every firing to the alert log, and those
// within the tick's limit to the notifier. The alert log store and the
// notifier implement it; GUI thread only.
class AlertDelivery {
public:
    virtual ~AlertDelivery() = default;
    // Logged with the tick's date.
    virtual void log(const AlertFiring& firing, Date date) = 0;
    virtual void notify(const AlertFiring& firing) = 0;
};

// What the live monitor concludes from each tick beyond the readings:
// processes that ended while watched and programs that keep restarting, the
// busiest app by CPU and by memory, idle development servers, per-app
// limits and machine-wide alerts, and which of those reach the user. Owned
// by the monitor (`ProcessMonitor::insights()`); GUI thread only.
class ProcessInsights : public QObject {
    Q_OBJECT
public:
    static constexpr size_t devPathCacheLimit = 4000;
    static constexpr double topCPUThreshold = 5.0;  // per cent of one core

    // `delivery` may be null (nothing is logged or notified); both must
    // outlive the insights.
    ProcessInsights(AlertDelivery* delivery, SamplerDemandBoard& demands, QObject* parent = nullptr);
    ~ProcessInsights() override;

    void setDelivery(AlertDelivery* delivery) { delivery_ = delivery; }

    // Observed: processes that ended while watched (newest first), the
    // current restart loops by RestartLoop::identityKey, and a counter raised
    // on every process pass (development-server views re-read then).
    const std::vector<EndedProcess>& ended() const { return ended_; }
    const std::map<std::string, RestartLoop>& restartLoops() const { return restartLoops_; }
    int64_t devRevision() const { return devRevision_; }
    // The app name of each grouped pid as of the last process pass.
    const std::unordered_map<int32_t, std::string>& appNames() const { return appNames_; }
    const std::optional<std::string>& topCPUApp() const { return topCPUApp_; }
    const std::optional<std::string>& topMemoryApp() const { return topMemoryApp_; }
    const DevIdleTracker& devIdle() const { return devIdle_; }
    bool demandsSensors() const { return sensorDemandOn_; }

    // The process pass of a tick with processes: the per-app limit firings,
    // then those of idle development servers.
    std::vector<AlertFiring> update(const std::vector<ProcessRow>& rows, const AppGroupingResult& grouping,
                                    std::unordered_map<int32_t, std::string> appNames, const AlertRuleSet& rules,
                                    uint32_t uid, Date now);
    // The machine-wide pass of every tick.
    std::vector<AlertFiring> systemAlerts(const ProcessMonitor& monitor, Date now);
    // Logs every firing; notifies at most `limit` per tick date, counting
    // every call with the same date together.
    void post(const std::vector<AlertFiring>& firings, Date now, int64_t limit);

    const EndedProcess* endedProcess(int32_t pid) const;
    // The ended process of that pid that started then (the newest of the pid
    // when the start time is unknown).
    const EndedProcess* endedProcess(int32_t pid, const std::optional<Date>& startTime) const;
    const RestartLoop* restartLoop(const EndedProcess& ended) const;
    const RestartLoop* restartLoop(const ProcessRow& row) const;

    // Whether a row is a development server (memoised by path and name).
    bool isDevServer(const ProcessRow& row);

signals:
    void endedChanged();
    void restartLoopsChanged();
    void devRevisionChanged();

private:
    AlertDelivery* delivery_;
    SamplerDemandBoard& demands_;
    std::vector<EndedProcess> ended_;
    std::map<std::string, RestartLoop> restartLoops_;
    int64_t devRevision_ = 0;
    ProcessLifecycleTracker lifecycle_;
    std::optional<uint64_t> loopsFoundFrom_;  // the tracker's loop inputs `restartLoops_` were found from
    DevIdleTracker devIdle_;
    SystemAlertEngine systemEngine_;
    AppLimitEngine appEngine_;
    DevIdleAlertEngine devAlertEngine_;
    std::unordered_map<int32_t, std::string> appNames_;
    std::optional<std::string> topCPUApp_;
    std::optional<std::string> topMemoryApp_;
    std::unordered_map<std::string, bool> devPathCache_;
    struct DevGuess {
        std::string name;
        std::optional<std::string> path;
        bool server = false;
    };
    std::unordered_map<int32_t, DevGuess> devByPID_;  // the last answer for each pid
    std::optional<Date> postedDate_;
    int64_t postedCount_ = 0;
    UUID sensorDemandToken_;
    bool sensorDemandOn_ = false;
};

}  // namespace zentrol
