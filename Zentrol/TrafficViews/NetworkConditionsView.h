#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "core/system/DisplayUnits.h"
#include "core/traffic/ThrottlePreset.h"

class QButtonGroup;
class QLabel;

namespace zentrol {

class TrafficInspectorStore;

// The network-conditions tab: one throttle preset for every connection
// through the proxy, and what it means.
class NetworkConditionsView : public QWidget {
    Q_OBJECT
public:
    explicit NetworkConditionsView(TrafficInspectorStore& store, QWidget* parent = nullptr);

    // "↓ 30 KB/s  ↑ 15 KB/s  +400 ms per connection"; none for `off` and `custom`.
    static std::optional<std::string> detailLine(ThrottlePreset preset, NetworkUnit unit);
    QLabel* detail() const { return detail_; }
    void choose(ThrottlePreset preset);

private:
    void refresh();
    TrafficInspectorStore& store_;
    QButtonGroup* group_ = nullptr;
    QLabel* detail_ = nullptr;
};

}  // namespace zentrol
