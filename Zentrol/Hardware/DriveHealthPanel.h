#pragma once

#include <QTimer>

#include "Zentrol/Hardware/HardwareCard.h"
#include "core/system/DriveHealth.h"

namespace zentrol {

class DriveHealthStore;
class HardwareStore;

// Every physical drive behind the mounted volumes, each once: its
// S.M.A.R.T. verdict, NVMe wear figures and the reasons for a warning.
// While shown it asks the store for fresh readings every ten minutes.
class DriveHealthPanel : public HardwareCard {
    Q_OBJECT
public:
    DriveHealthPanel(HardwareStore& hardware, DriveHealthStore& drives, QWidget* parent = nullptr);

    // In the order of the first volume that uses each drive.
    std::vector<DriveHealth> listedDrives() const;
    static QString subtitle(const DriveHealth& drive);
    static QString statusToolTip(const DriveHealth& drive);
    QString emptyText() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintContent(QPainter& painter, const HardwareStyle& style) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    qreal rowHeight(const DriveHealth& drive) const;
    void refresh();

    HardwareStore& hardware_;
    DriveHealthStore& drives_;
    QTimer timer_;
};

}  // namespace zentrol
