#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Hardware/HardwareCard.h"
#include "core/common/Expected.h"
#include "core/system/VolumeInfo.h"

class QAbstractButton;

namespace zentrol {

class ConfirmationAlert;
class DriveHealthStore;
class HardwareStore;
enum class DriveHealthLevel : int;

// The small health chip of the drive that holds a volume: nothing for a
// volume the drive store never read, "Not Reported" without a mark for one
// whose drive says nothing (a virtual volume included).
struct DriveHealthChip {
    static QString text(DriveHealthLevel level);
    static QString toolTip(DriveHealthLevel level);
    static QSizeF size(DriveHealthLevel level);
    static void paint(QPainter& painter, const QRectF& rect, DriveHealthLevel level, const HardwareStyle& style);
};

// The mounted volumes: a usage ring, the name, the file system and free
// space, the drive-health chip and, for volumes that can go, an eject button;
// a failed eject says why in the alert "Couldn’t Eject". The header offers
// the desktop's disk-usage analyser, or the file manager at the first volume
// where none is installed.
class VolumesPanel : public HardwareCard, public PaintedElements {
    Q_OBJECT
public:
    // Unmounts and powers off the volume at a path; the error is the user's sentence.
    using Ejector = std::function<Expected<void, std::string>(const std::string& path)>;
    // The desktop entries of the disk-usage analysers looked for, first found wins.
    static constexpr const char* analyserIDs[] = {"org.gnome.baobab", "org.kde.filelight", "qdirstat", "k4dirstat"};

    VolumesPanel(HardwareStore& store, DriveHealthStore* drives, Ejector ejector = {}, QWidget* parent = nullptr);

    // UDisks2 on the system bus: Unmount, then PowerOff of the drive.
    static Expected<void, std::string> udisksEject(const std::string& path);
    // The installed analyser's program, looked up again each time the panel shows.
    static std::optional<std::string> findAnalyser();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return sizeHint().height(); }

    std::vector<VolumeInfo> visibleVolumes() const;
    static bool canEject(const VolumeInfo& volume);
    // "ext4 · 12.3 GB free of 500 GB"
    static QString detailText(const VolumeInfo& volume);
    static QString purgeableNote(const VolumeInfo& volume);
    std::optional<QRectF> ejectButtonRect(const std::string& path) const;
    void eject(const VolumeInfo& volume);
    const std::optional<std::string>& ejectError() const { return ejectError_; }
    QAbstractButton* usingSpaceButton() const { return usingSpace_; }
    const std::optional<std::string>& analyser() const { return analyser_; }
    // "Find What’s Using Space…": the analyser, else the file manager at the first volume.
    void findWhatsUsingSpace();
    // Each volume row is one element; its chip and eject button are their own.
    std::vector<PaintedElement> paintedElements() const override;

protected:
    void paintContent(QPainter& painter, const HardwareStyle& style) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    static constexpr qreal rowHeight = 40;
    QRectF rowRect(size_t index) const;
    std::optional<QRectF> chipRect(const VolumeInfo& volume, size_t index) const;
    void pruneEjected();
    void showEjectError();
    void placeHeaderButton();

    HardwareStore& store_;
    DriveHealthStore* drives_;
    Ejector ejector_;
    std::set<std::string> ejecting_;
    std::set<std::string> ejected_;
    std::optional<std::string> ejectError_;
    QPointer<ConfirmationAlert> ejectAlert_;
    QAbstractButton* usingSpace_ = nullptr;
    std::optional<std::string> analyser_;
};

}  // namespace zentrol
