#pragma once

#include <optional>

#include <QLabel>
#include <QTimer>
#include <QWidget>

#include "core/system/HostCPUUsage.h"

namespace zentrol::app {

// The first window: the machine's CPU use, refreshed every two seconds.
class PlaceholderWindow : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderWindow(QWidget* parent = nullptr);

private:
    void refresh();

    QLabel* reading_;
    QTimer timer_;
    std::optional<HostCPUTicks> last_;
};

}  // namespace zentrol::app
