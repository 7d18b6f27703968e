#include "Zentrol/Hardware/DriveHealthPanel.h"

#include <QPainter>

#include <set>

#include "Zentrol/Hardware/DriveHealthStore.h"
#include "Zentrol/Hardware/HardwareStore.h"
#include "Zentrol/Hardware/VolumesPanel.h"
#include "core/system/SensorFormat.h"
#include "core/system/VolumeInfo.h"
#include "halvora/HalvoraSymbol.h"

namespace zentrol {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
constexpr qreal headerHeight = 38;
constexpr qreal cellsHeight = 44;
constexpr qreal lineHeight = 18;

}  // namespace

DriveHealthPanel::DriveHealthPanel(HardwareStore& hardware, DriveHealthStore& drives, QWidget* parent)
    : HardwareCard("Drive Health", parent), hardware_(hardware), drives_(drives)
{
    auto changed = [this] {
        updateGeometry();
        update();
    };
    connect(&drives_, &DriveHealthStore::drivesChanged, this, changed);
    connect(&drives_, &DriveHealthStore::loadingChanged, this, changed);
    connect(&hardware_, &HardwareStore::volumesChanged, this, [this] {
        if (isVisible()) refresh();
    });
    timer_.setInterval(static_cast<int>(DriveHealthStore::panelRefreshSeconds * 1000));
    connect(&timer_, &QTimer::timeout, this, &DriveHealthPanel::refresh);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void DriveHealthPanel::refresh()
{
    if (!hardware_.volumes().empty()) drives_.refresh(hardware_.volumes(), false);
}

void DriveHealthPanel::showEvent(QShowEvent*)
{
    refresh();
    timer_.start();
}

void DriveHealthPanel::hideEvent(QHideEvent*) { timer_.stop(); }

std::vector<DriveHealth> DriveHealthPanel::listedDrives() const
{
    std::vector<DriveHealth> out;
    std::set<std::string> met;
    for (const VolumeInfo& v : hardware_.volumes()) {
        const auto disks = drives_.volumeDisks().find(v.path);
        if (disks == drives_.volumeDisks().end()) continue;
        for (const std::string& id : disks->second) {
            if (!met.insert(id).second) continue;
            if (const auto drive = drives_.drives().find(id); drive != drives_.drives().end()) out.push_back(drive->second);
        }
    }
    return out;
}

QString DriveHealthPanel::subtitle(const DriveHealth& d)
{
    QStringList parts{d.isInternal ? "Internal" : "External"};
    if (!d.busProtocol.empty()) parts << q(d.busProtocol);
    if (d.isSolidState) parts << "SSD";
    return parts.join(" · ");
}

QString DriveHealthPanel::statusToolTip(const DriveHealth& d)
{
    return d.smartStatus ? "S.M.A.R.T. status: " + q(*d.smartStatus) : QString("This drive doesn’t report S.M.A.R.T. status");
}

QString DriveHealthPanel::emptyText() const
{
    return !drives_.lastRefresh() || drives_.isLoading() ? "Reading drive health…" : "No drive reports its health.";
}

qreal DriveHealthPanel::rowHeight(const DriveHealth& d) const
{
    qreal h = 2 + headerHeight;
    if (d.nvme) h += 10 + cellsHeight;
    else if (d.level() == DriveHealthLevel::notReported) h += 10 + lineHeight;
    if (!d.reasons().empty()) h += 10 + lineHeight;
    return h + 2;
}

QSize DriveHealthPanel::sizeHint() const
{
    const auto drives = listedDrives();
    qreal body = drives.empty() ? 40 : 0;
    for (size_t i = 0; i < drives.size(); ++i) body += (i ? 17 : 0) + rowHeight(drives[i]);
    return {360, static_cast<int>(std::ceil(contentTop() + body + padding))};
}

void DriveHealthPanel::paintContent(QPainter& p, const HardwareStyle& s)
{
    const auto drives = listedDrives();
    const qreal left = padding, width = this->width() - 2 * padding;
    if (drives.empty()) {
        paintText(p, QRectF(left, contentTop(), width, 40), emptyText(), HardwareStyle::font(HalvoraType::Style::callout),
                  s.textSecondary);
        return;
    }
    const QFont nameFont = HardwareStyle::systemFont(13, QFont::Medium);
    const QFont sub = HardwareStyle::font(HalvoraType::Style::subheadline);
    const QFont status = HardwareStyle::systemFont(12, QFont::DemiBold);
    const QFont number = HardwareStyle::numberFont(HalvoraType::Style::title2);
    const QFont label = HardwareStyle::font(HalvoraType::Style::sectionLabel);
    qreal y = contentTop();
    for (size_t i = 0; i < drives.size(); ++i) {
        const DriveHealth& d = drives[i];
        if (i) {
            p.fillRect(QRectF(left, y + 8, width, 1), s.stroke);
            y += 17;
        }
        y += 2;
        const DriveHealthLevel level = d.level();
        HalvoraSymbol::paint(p, d.isInternal ? "internaldrive" : "externaldrive", QRectF(left, y + 7, 24, 24), 16, s.accent);
        // Status on the right.
        const QString word = DriveHealthChip::text(level);
        const QColor wordColor = level == DriveHealthLevel::verified  ? s.text
                                 : level == DriveHealthLevel::warning ? s.level(1)
                                 : level == DriveHealthLevel::failing ? s.level(2)
                                                                      : s.textTertiary;
        const qreal wordWidth = QFontMetricsF(status).horizontalAdvance(word);
        qreal statusLeft = left + width - wordWidth;
        paintText(p, QRectF(statusLeft, y, wordWidth + 1, headerHeight), word, status, wordColor);
        if (level != DriveHealthLevel::notReported) {
            const QColor mark = level == DriveHealthLevel::verified ? QColor(0x30, 0xB0, 0x50) : wordColor;
            p.setPen(Qt::NoPen);
            p.setBrush(mark);
            p.drawEllipse(QPointF(statusLeft - 5 - 3.5, y + headerHeight / 2), 3.5, 3.5);
            statusLeft -= 5 + 7;
        }
        const qreal textLeft = left + 34;
        paintText(p, QRectF(textLeft, y + 1, statusLeft - 8 - textLeft, 18), q(d.displayName()), nameFont, s.text);
        paintText(p, QRectF(textLeft, y + 20, statusLeft - 8 - textLeft, 16), subtitle(d), sub, s.textSecondary);
        y += headerHeight;

        if (d.nvme) {
            y += 10;
            const NVMeHealth& n = *d.nvme;
            struct Cell {
                const char* label;
                std::string value;
                QColor color;
            };
            QColor wear = s.text;
            if (n.percentageUsed && *n.percentageUsed >= 90) wear = s.level(2);
            else if (n.percentageUsed && *n.percentageUsed >= 70) wear = s.level(1);
            const Cell cells[] = {
                {"Wear", DriveHealthFormat::percentText(n.percentageUsed), wear},
                {"Written", VolumeFormat::bytes(n.dataWrittenBytes), s.text},
                {"Powered On", DriveHealthFormat::hoursText(n.powerOnHours), s.text},
                {"Temperature", SensorFormat::compactTemperatureText(n.temperatureCelsius), s.text},
            };
            const qreal cellWidth = width / 4;
            for (size_t c = 0; c < 4; ++c) {
                const qreal x = left + c * cellWidth;
                paintText(p, QRectF(x, y, cellWidth - 6, 26), q(cells[c].value), number, cells[c].color);
                paintText(p, QRectF(x, y + 28, cellWidth - 6, 16), cells[c].label, label, s.textSecondary);
            }
            y += cellsHeight;
        } else if (level == DriveHealthLevel::notReported) {
            y += 10;
            paintText(p, QRectF(left + 34, y, width - 34, lineHeight), "Not available on this drive.", sub, s.textTertiary);
            y += lineHeight;
        }
        if (const auto reasons = d.reasons(); !reasons.empty()) {
            y += 10;
            QStringList all;
            for (const auto& r : reasons) all << q(r);
            paintText(p, QRectF(left + 34, y, width - 34, lineHeight), all.join(" "), sub,
                      s.level(level == DriveHealthLevel::failing ? 2 : 1));
            y += lineHeight;
        }
        y += 2;
    }
}

}  // namespace zentrol
