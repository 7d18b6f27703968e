#pragma once

#include <QObject>

#include "core/status/ChartHistory.h"

namespace zentrol {

// The whole-machine chart history of the longer chart spans: the monitor
// hands it its newest system point on every tick that adds one (ChartHistory
// keeps one about every five seconds, 180 of them). One per process; GUI
// thread only.
class ChartHistoryStore : public QObject {
    Q_OBJECT
public:
    static ChartHistoryStore& shared();
    explicit ChartHistoryStore(QObject* parent = nullptr) : QObject(parent) {}

    const ChartHistory& history() const { return history_; }
    void record(const SystemHistoryPoint& point);
    void clear();

signals:
    // After a point was kept, or the history was cleared.
    void changed();

private:
    ChartHistory history_;
};

}  // namespace zentrol
