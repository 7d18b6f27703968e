#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/history/TimelineMoment.h"

namespace zentrol {

class ProcessMonitor;
class TimelineModel;
class ZentrolNavigation;

// One line of a contributor list: a name, its rates and a bar.
struct NetworkContributorLine {
    int32_t id = 0;
    QString name;
    QString valueText;
    double fraction = 0;
    bool highlighted = false;
    bool enabled = false;  // a live row that still names a process
    QString toolTip;
};

// The first few apps behind the network reading, live from the monitor's
// per-process store, or the users recorded near the replayed moment. A tap
// on a live line shows that process in the Processes section.
class NetworkAppsList : public QWidget {
    Q_OBJECT
public:
    // The replayed moment; the timeline section hands in its own.
    using MomentProvider = std::function<std::optional<TimelineMoment>()>;
    // Brings the main window forward.
    using OpenMainWindow = std::function<void()>;

    NetworkAppsList(int count, ProcessMonitor& monitor, TimelineModel* timeline, ZentrolNavigation& navigation,
                    MomentProvider moment = {}, OpenMainWindow openMainWindow = {}, QWidget* parent = nullptr);

    std::vector<NetworkContributorLine> lines() const;
    // The text shown in place of lines, or none.
    std::optional<QString> message() const;
    void openInProcesses(int32_t id);
    QSize sizeHint() const override;
    // Its lines are never squeezed: a scrolling page gives it their height.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* e) override;

private:
    bool replaying() const;
    int lineAt(QPoint pos) const;

    int count_;
    ProcessMonitor& monitor_;
    TimelineModel* timeline_;
    ZentrolNavigation& navigation_;
    MomentProvider moment_;
    OpenMainWindow openMainWindow_;
};

// The detail of the Overview's network tile.
class NetworkTileContributors : public QWidget {
    Q_OBJECT
public:
    NetworkTileContributors(ProcessMonitor& monitor, TimelineModel* timeline, ZentrolNavigation& navigation,
                            NetworkAppsList::MomentProvider moment = {}, QWidget* parent = nullptr);

private:
    void rebuild();
    ProcessMonitor& monitor_;
    TimelineModel* timeline_;
    ZentrolNavigation& navigation_;
    NetworkAppsList::MomentProvider moment_;
};

// The network panel of the menu-bar dropdown.
class NetworkDropdownContributors : public QWidget {
    Q_OBJECT
public:
    NetworkDropdownContributors(ProcessMonitor& monitor, TimelineModel* timeline, ZentrolNavigation& navigation,
                                NetworkAppsList::OpenMainWindow openMainWindow,
                                NetworkAppsList::MomentProvider moment = {}, QWidget* parent = nullptr);

private:
    void rebuild();
    ProcessMonitor& monitor_;
    TimelineModel* timeline_;
    ZentrolNavigation& navigation_;
    NetworkAppsList::OpenMainWindow openMainWindow_;
    NetworkAppsList::MomentProvider moment_;
};

// The rates of the process inspector's "Network" section: the process's
// current download and upload. Hidden while per-process readings are
// unavailable or not yet taken.
class InspectorNetworkTraffic : public QWidget {
    Q_OBJECT
public:
    InspectorNetworkTraffic(int32_t pid, ProcessMonitor& monitor, QWidget* parent = nullptr);
    void setPID(int32_t pid);
    // "↓ 1.2 KB/s" and "↑ 300 B/s", or none while the section is hidden.
    std::optional<std::pair<QString, QString>> texts() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    int32_t pid_;
    ProcessMonitor& monitor_;
};

}  // namespace zentrol
