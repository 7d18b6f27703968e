#pragma once

#include <QTimer>

#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Hardware/HardwareCard.h"
#include "core/system/DriveHealth.h"

namespace zentrol {

class DriveHealthStore;
class HardwareStore;

// Every physical drive behind the mounted volumes, each once: its
// S.M.A.R.T. verdict, NVMe wear figures and the reasons for a warning.
// While shown it asks the store for fresh readings every ten minutes.
class DriveHealthPanel : public HardwareCard, public PaintedElements {
    Q_OBJECT
public:
    DriveHealthPanel(HardwareStore& hardware, DriveHealthStore& drives, QWidget* parent = nullptr);

    // In the order of the first volume that uses each drive.
    std::vector<DriveHealth> listedDrives() const;
    static QString subtitle(const DriveHealth& drive);
    static QString statusToolTip(const DriveHealth& drive);
    QString emptyText() const;
    // The four NVMe figures: label, value and the cell's help text.
    struct Cell {
        QString label, value, toolTip;
    };
    static std::vector<Cell> cells(const NVMeHealth& nvme);
    // Each drive is one element; its status and figures are their own.
    std::vector<PaintedElement> paintedElements() const override;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintContent(QPainter& painter, const HardwareStyle& style) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    // Where one drive's parts lie, as painted.
    struct RowGeometry {
        DriveHealth drive;
        QRectF row, status;
        std::vector<QRectF> cells;
    };
    std::vector<RowGeometry> geometry() const;
    qreal rowHeight(const DriveHealth& drive) const;
    void refresh();

    HardwareStore& hardware_;
    DriveHealthStore& drives_;
    QTimer timer_;
};

}  // namespace zentrol
