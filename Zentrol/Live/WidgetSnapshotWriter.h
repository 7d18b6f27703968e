#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/common/Date.h"
#include "core/status/MinuteSeries.h"
#include "core/widget/WidgetSnapshotPolicy.h"
#include "services/SerialQueue.h"
#include "zentrol/platform/WidgetHost.h"

namespace zentrol {

class ProcessMonitor;
struct ZentrolWidgetSnapshot;

// The one producer of the widget's snapshot file. Called once per tick by
// the monitor: it keeps an hour of whole-machine CPU for the widget's chart,
// asks the widget host every five minutes whether any of the app's widgets
// is placed (and at the next tick when the host says the placements
// changed), and only then builds the snapshot and lets the policy decide
// whether the file is written and the widgets reloaded. File work and host
// calls run on the ".widget-snapshot" serial queue; the policy takes a write
// (and its reload) only once the file was written. GUI thread only.
class WidgetSnapshotWriter : public QObject {
    Q_OBJECT
public:
    static constexpr double configurationCheckSeconds = 300;
    // After a failed write, the next try waits this long.
    static constexpr double retrySeconds = 60;

    // `directory` gives the shared container, asked once when first needed;
    // none means there is no container and nothing is written.
    WidgetSnapshotWriter(std::unique_ptr<WidgetHost> host, std::function<std::optional<std::string>()> directory,
                         QObject* parent = nullptr);
    ~WidgetSnapshotWriter() override;

    // The per-tick entry; never fails.
    void update(const ProcessMonitor& monitor, Date now);

    // Whether a widget is placed; none until the host has answered.
    std::optional<bool> hasWidgets() const { return hasWidgets_; }
    const WidgetSnapshotPolicy& policy() const { return policy_; }
    const MinuteSeries& series() const { return series_; }
    bool isWriting() const { return writing_; }
    // Blocks until queued file and host work is done (tests, quitting).
    void drain() { queue_.drain(); }

signals:
    // A write finished on the queue; `written` is false when it failed.
    void writeFinished(bool written);
    void hasWidgetsChanged();

private:
    void checkConfiguration(Date now);
    void setHasWidgets(bool answer);

    std::unique_ptr<WidgetHost> host_;
    std::function<std::optional<std::string>()> resolveDirectory_;
    std::optional<std::optional<std::string>> directory_;
    WidgetSnapshotPolicy policy_;
    MinuteSeries series_{60};
    std::optional<bool> hasWidgets_;
    std::optional<Date> lastConfigurationCheck_;
    // A placement check waits on the queue: the next tick adds none.
    bool checking_ = false;
    // The host's placements stamp at the last question; the queue's own.
    std::optional<std::string> placementsStamp_;
    bool writing_ = false;
    bool checkedExisting_ = false;
    std::optional<Date> retryAfter_;
    SerialQueue queue_;  // last: its tasks finish before the host goes
};

}  // namespace zentrol
