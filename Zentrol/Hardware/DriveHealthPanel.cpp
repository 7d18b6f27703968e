#include "Zentrol/Hardware/DriveHealthPanel.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <set>

#include "Zentrol/Common/QtText.h"
#include "Zentrol/Hardware/DriveHealthStore.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Hardware/VolumesPanel.h"
#include "Zentrol/Views/Localized.h"
#include "core/system/SensorFormat.h"
#include "core/system/VolumeInfo.h"
#include "halvora/HalvoraSymbol.h"

namespace zentrol {
namespace {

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
    QStringList parts{localized(d.isInternal ? "Internal" : "External")};
    if (!d.busProtocol.empty()) parts << localized(d.busProtocol);
    if (d.isSolidState) parts << localized("SSD");
    return parts.join(" · ");
}

QString DriveHealthPanel::statusToolTip(const DriveHealth& d)
{
    return d.smartStatus ? localizedFormat("S.M.A.R.T. status: %1", {qtText(*d.smartStatus)})
                         : localized("This drive doesn’t report S.M.A.R.T. status");
}

QString DriveHealthPanel::emptyText() const
{
    return localized(!drives_.lastRefresh() || drives_.isLoading() ? "Reading drive health…" : "No drive reports its health.");
}

std::vector<DriveHealthPanel::Cell> DriveHealthPanel::cells(const NVMeHealth& n)
{
    return {
        {localized("Wear"), qtText(DriveHealthFormat::percentText(n.percentageUsed)),
         localized("Share of rated endurance used (NVMe “Percentage Used”)")},
        {localized("Written"), qtText(VolumeFormat::bytes(n.dataWrittenBytes)), localized("Data written over the drive’s life")},
        {localized("Powered On"), qtText(DriveHealthFormat::hoursText(n.powerOnHours)),
         n.powerOnHours ? localizedFormat("%1 hours", {QString::number(*n.powerOnHours)}) : localized("Not reported")},
        {localized("Temperature"), qtText(SensorFormat::compactTemperatureText(n.temperatureCelsius)),
         localized("Drive’s own temperature sensor")},
    };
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

namespace {

QFont driveHealthPanelStatusFont() { return HardwareStyle::systemFont(12, QFont::DemiBold); }

}  // namespace

std::vector<DriveHealthPanel::RowGeometry> DriveHealthPanel::geometry() const
{
    std::vector<RowGeometry> out;
    const qreal left = padding, width = this->width() - 2 * padding;
    qreal y = contentTop();
    const auto drives = listedDrives();
    for (size_t i = 0; i < drives.size(); ++i) {
        RowGeometry g{drives[i], {}, {}, {}};
        if (i) y += 17;
        g.row = QRectF(left, y, width, rowHeight(g.drive));
        const DriveHealthLevel level = g.drive.level();
        qreal statusWidth = QFontMetricsF(driveHealthPanelStatusFont()).horizontalAdvance(DriveHealthChip::text(level));
        if (level != DriveHealthLevel::notReported) statusWidth += 5 + 7;
        g.status = QRectF(left + width - statusWidth, y + 2, statusWidth, headerHeight);
        if (g.drive.nvme) {
            const qreal cellWidth = width / 4;
            for (int c = 0; c < 4; ++c) g.cells.emplace_back(left + c * cellWidth, y + 2 + headerHeight + 10, cellWidth, cellsHeight);
        }
        y += g.row.height();
        out.push_back(std::move(g));
    }
    return out;
}

std::vector<PaintedElement> DriveHealthPanel::paintedElements() const
{
    std::vector<PaintedElement> out;
    const auto rows = geometry();
    if (rows.empty()) out.push_back({contentRect().toRect(), QAccessible::StaticText, emptyText(), {}, {}});
    for (const RowGeometry& g : rows) {
        const DriveHealth& d = g.drive;
        QStringList parts{qtText(d.displayName()), subtitle(d), DriveHealthChip::text(d.level())};
        if (!d.nvme && d.level() == DriveHealthLevel::notReported) parts << localized("Not available on this drive.");
        for (const auto& r : d.reasons()) parts << localized(r);
        out.push_back({g.row.toRect(), QAccessible::StaticText, parts.join(", "), statusToolTip(d), {}});
        if (d.nvme) {
            const auto all = cells(*d.nvme);
            for (size_t c = 0; c < all.size() && c < g.cells.size(); ++c)
                out.push_back({g.cells[c].toRect(), QAccessible::StaticText, all[c].value + ", " + all[c].label,
                               all[c].toolTip, {}});
        }
    }
    return out;
}

bool DriveHealthPanel::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return HardwareCard::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    for (const RowGeometry& g : geometry()) {
        QString tip;
        if (g.status.contains(help->pos())) tip = statusToolTip(g.drive);
        for (size_t c = 0; c < g.cells.size(); ++c)
            if (g.cells[c].contains(help->pos())) {
                tip = cells(*g.drive.nvme)[c].toolTip;
                break;
            }
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

void DriveHealthPanel::paintContent(QPainter& p, const HardwareStyle& s)
{
    const auto rows = geometry();
    const qreal left = padding, width = this->width() - 2 * padding;
    if (rows.empty()) {
        paintText(p, QRectF(left, contentTop(), width, 40), emptyText(), HardwareStyle::font(HalvoraType::Style::callout),
                  s.textSecondary);
        return;
    }
    const QFont nameFont = HardwareStyle::systemFont(13, QFont::Medium);
    const QFont sub = HardwareStyle::font(HalvoraType::Style::subheadline);
    const QFont status = driveHealthPanelStatusFont();
    const QFont number = HardwareStyle::numberFont(HalvoraType::Style::title2);
    const QFont label = HardwareStyle::font(HalvoraType::Style::sectionLabel);
    for (size_t i = 0; i < rows.size(); ++i) {
        const DriveHealth& d = rows[i].drive;
        if (i) p.fillRect(QRectF(left, rows[i].row.top() - 9, width, 1), s.stroke);
        qreal y = rows[i].row.top() + 2;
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
        paintText(p, QRectF(textLeft, y + 1, statusLeft - 8 - textLeft, 18), qtText(d.displayName()), nameFont, s.text);
        paintText(p, QRectF(textLeft, y + 20, statusLeft - 8 - textLeft, 16), subtitle(d), sub, s.textSecondary);
        y += headerHeight;

        if (d.nvme) {
            y += 10;
            const NVMeHealth& n = *d.nvme;
            QColor wear = s.text;
            if (n.percentageUsed && *n.percentageUsed >= 90) wear = s.level(2);
            else if (n.percentageUsed && *n.percentageUsed >= 70) wear = s.level(1);
            const auto all = cells(n);
            for (size_t c = 0; c < all.size(); ++c) {
                const QRectF cell = rows[i].cells[c];
                paintText(p, QRectF(cell.left(), y, cell.width() - 6, 26), all[c].value, number, c == 0 ? wear : s.text);
                paintText(p, QRectF(cell.left(), y + 28, cell.width() - 6, 16), all[c].label, label, s.textSecondary);
            }
            y += cellsHeight;
        } else if (level == DriveHealthLevel::notReported) {
            y += 10;
            paintText(p, QRectF(left + 34, y, width - 34, lineHeight), localized("Not available on this drive."), sub,
                      s.textTertiary);
            y += lineHeight;
        }
        if (const auto reasons = d.reasons(); !reasons.empty()) {
            y += 10;
            QStringList all;
            for (const auto& r : reasons) all << localized(r);
            paintText(p, QRectF(left + 34, y, width - 34, lineHeight), all.join(" "), sub,
                      s.level(level == DriveHealthLevel::failing ? 2 : 1));
        }
    }
}

}  // namespace zentrol
