#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/common/Date.h"
#include "services/DockerPoll.h"
#include "services/PortScan.h"

class QTimer;
class QWidget;

namespace zentrol {

class ProcessMonitor;

// The user's listeners and development servers, scanned on request while a
// view shows them. One for the app, made on first use.
class PortScanner : public QObject {
    Q_OBJECT
public:
    explicit PortScanner(QObject* parent = nullptr);
    static PortScanner& shared();

    const std::vector<ListeningSocket>& sockets() const { return result_.sockets; }
    const std::vector<DevProcess>& devProcesses() const { return result_.devProcesses; }
    // The process behind a listed pid as it was when the scan listed it.
    std::optional<LiveProcessIdentity> identity(int32_t pid) const;
    std::optional<Date> lastScan() const { return lastScan_; }
    // From the start of a scan until a scan publishes.
    bool isScanning() const { return scanning_; }
    bool includeUDP() const { return includeUDP_; }
    void setIncludeUDP(bool on);

    // Scans the monitor's rows off the GUI thread. Overlapping scans both
    // run and both publish, in the order they finish: the last to finish
    // stays. `done` runs once this scan has published.
    void scan(const ProcessMonitor& monitor, std::function<void()> done = {});
    void setProcRoot(std::string root) { procRoot_ = std::move(root); }
    // The two ends of one scan, as scan() runs them.
    void beginScan();
    void publish(PortScanResult result);

signals:
    void changed();
    void scanningChanged();
    void includeUDPChanged();

private:
    PortScanResult result_;
    std::optional<Date> lastScan_;
    bool includeUDP_ = false;
    bool scanning_ = false;
    std::string procRoot_ = "/proc";
};

// The container engine: availability, containers, their figures, and the
// containers with an action in flight. One for the app, made on first use.
class DockerMonitor : public QObject {
    Q_OBJECT
public:
    using Locate = std::function<std::optional<DockerSocketCandidate>()>;

    explicit DockerMonitor(Locate locate = {}, QObject* parent = nullptr);
    static DockerMonitor& shared();

    const DockerAvailability& availability() const { return model_.availability(); }
    const std::vector<DockerContainer>& containers() const { return model_.containers(); }
    const std::map<std::string, DockerContainerStats>& stats() const { return model_.stats(); }
    const std::set<std::string>& busy() const { return busy_; }
    bool isBusy(const std::string& id) const { return busy_.contains(id); }
    bool isRefreshing() const { return refreshing_; }

    // One poll; dropped (done runs at once) while another is in flight.
    void refresh(bool includeStats, std::function<void()> done = {});
    // Starts, stops or restarts, then refreshes with statistics; `done` gets
    // none on success, else the sentence, once that refresh has ended (or
    // was dropped for one already in flight).
    void perform(DockerContainerAction action, const DockerContainer& container,
                 std::function<void(std::optional<std::string>)> done = {});

signals:
    void changed();

private:
    Locate locate_;
    DockerMonitorModel model_;
    std::set<std::string> busy_;
    bool refreshing_ = false;
};

// Runs `step` while `widget` is on screen in a visible window: at once, then
// `period` after each step reports done. Hiding stops it; showing starts
// it again at once.
class VisibleLoop : public QObject {
    Q_OBJECT
public:
    using Step = std::function<void(std::function<void()> done)>;
    VisibleLoop(QWidget* widget, int periodMs, Step step);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void stop();
    void run();

    QPointer<QWidget> widget_;
    int periodMs_;
    Step step_;
    QTimer* timer_;
    bool running_ = false;
    uint64_t epoch_ = 0;
};

}  // namespace zentrol
