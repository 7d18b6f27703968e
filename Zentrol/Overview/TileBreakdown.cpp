#include "Zentrol/Overview/TileBreakdown.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Overview/OverviewStyle.h"
#include "core/system/DisplayUnits.h"
#include "core/system/SensorFormat.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

constexpr qreal columnMinimum = 240;
constexpr qreal columnGap = 24;
constexpr qreal rowGap = 6;

std::string pressureWord(MemoryPressure pressure)
{
    switch (pressure) {
    case MemoryPressure::normal: return "Normal";
    case MemoryPressure::warning: return "Warning";
    case MemoryPressure::critical: return "Critical";
    }
    return "Normal";
}

std::string thermalWord(ThermalLevel level)
{
    switch (level) {
    case ThermalLevel::nominal: return "Nominal";
    case ThermalLevel::fair: return "Fair";
    case ThermalLevel::serious: return "Serious";
    case ThermalLevel::critical: return "Critical";
    }
    return "Nominal";
}

qreal rowHeight() { return std::ceil(QFontMetricsF(hudNumberFont(HalvoraType::Style::body, HalvoraFontWeight::medium)).height()); }

}  // namespace

std::vector<BreakdownItem> breakdownItems(TileKind kind, const ProcessMonitor& monitor, bool replaying)
{
    std::vector<BreakdownItem> items;
    if (replaying) return items;
    const auto& hardware = monitor.hardware();
    switch (kind) {
    case TileKind::cpu: {
        const auto& cpu = monitor.systemCPU();
        if (!cpu) break;
        items.push_back({"User", ZentrolFormat::percent(cpu->user)});
        items.push_back({"System", ZentrolFormat::percent(cpu->system)});
        items.push_back({"Idle", ZentrolFormat::percent(1 - std::min(cpu->user + cpu->system, 1.0))});
        const auto& detail = hardware.cpuDetail();
        if (detail && detail->load) items.push_back({"Load average", detail->load->text()});
        if (detail && detail->bootTime && monitor.lastUpdated()) {
            const double seconds = monitor.lastUpdated()->timeIntervalSince(*detail->bootTime);
            const bool usable = std::isfinite(seconds) && seconds >= 0;
            items.push_back({"Uptime", Uptime::text(usable ? std::optional<double>(seconds) : std::nullopt)});
        }
        items.push_back({"Processes", std::to_string(monitor.rows().size())});
        items.push_back({"Restricted", std::to_string(monitor.restrictedCount())});
        break;
    }
    case TileKind::memory: {
        const auto& m = monitor.memory();
        if (!m) break;
        const uint64_t p = m->pageSize;
        const uint64_t appPages = m->internalPages > m->purgeable ? m->internalPages - m->purgeable : 0;
        const uint64_t used = std::min((appPages + m->wired + m->compressed) * p, m->totalBytes);
        items.push_back({"Used", ZentrolFormat::bytes(used)});
        items.push_back({"App", ZentrolFormat::bytes(appPages * p)});
        items.push_back({"Wired", ZentrolFormat::bytes(m->wired * p)});
        items.push_back({"Compressed", ZentrolFormat::bytes(m->compressed * p)});
        items.push_back({"Cached", ZentrolFormat::bytes((m->externalPages + m->purgeable) * p)});
        items.push_back({"Pressure", pressureWord(monitor.pressure())});
        if (const auto& swap = hardware.swap()) items.push_back({"Swap", swap->text()});
        break;
    }
    case TileKind::disk:
        if (const auto& disk = monitor.disk()) {
            items.push_back({"Read", ZentrolFormat::byteRate(disk->inPerSec)});
            items.push_back({"Written", ZentrolFormat::byteRate(disk->outPerSec)});
        }
        break;
    case TileKind::network:
        if (const auto& network = monitor.network()) {
            items.push_back({"Received", DisplayUnits::currentRateText(network->inPerSec)});
            items.push_back({"Sent", DisplayUnits::currentRateText(network->outPerSec)});
        }
        break;
    case TileKind::gpu: items.push_back({"Utilisation", ZentrolFormat::optionalPercent(monitor.gpu())}); break;
    case TileKind::thermal: {
        const ThermalLevel level = monitor.thermal();
        items.push_back({"State", thermalWord(level)});
        items.push_back({"What it means",
                         level == ThermalLevel::serious || level == ThermalLevel::critical ? "Throttling" : "Full speed"});
        break;
    }
    case TileKind::battery: {
        const auto& power = monitor.power();
        if (!power) {
            items.push_back({"Power", "No battery"});
            break;
        }
        items.push_back({"Charge", power->percent ? std::to_string(*power->percent) + "%" : std::string(ZentrolFormat::placeholder)});
        items.push_back({"Power", ZentrolFormat::watts(power->watts)});
        items.push_back({"Source", power->isCharging ? "Charging" : power->isOnACPower ? "Power adapter" : "Battery"});
        const auto& details = hardware.battery();
        if (!details) break;
        items.push_back({"Time", details->timeRemaining.text()});
        if (details->health) items.push_back({"Health", BatteryFormat::percentText(details->health)});
        if (details->cycleCount) items.push_back({"Cycles", std::to_string(*details->cycleCount)});
        if (details->temperatureCelsius)
            items.push_back({"Temperature", SensorFormat::temperatureText(details->temperatureCelsius)});
        if (details->condition) items.push_back({"Condition", *details->condition});
        if (details->adapterWatts && power->isOnACPower)
            items.push_back({"Charger", std::to_string(*details->adapterWatts) + " W"});
        break;
    }
    }
    return items;
}

BreakdownGrid::BreakdownGrid(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void BreakdownGrid::setItems(std::vector<BreakdownItem> items)
{
    if (items == items_) return;
    const bool countChanged = items.size() != items_.size();
    items_ = std::move(items);
    if (countChanged) updateGeometry();
    update();
}

int BreakdownGrid::columns(qreal width)
{
    return std::max(1, static_cast<int>(std::floor((width + columnGap) / (columnMinimum + columnGap))));
}

int BreakdownGrid::heightForWidth(int width) const
{
    if (items_.empty()) return 0;
    const auto n = static_cast<size_t>(columns(width));
    const auto rows = (items_.size() + n - 1) / n;
    return static_cast<int>(std::ceil(static_cast<qreal>(rows) * rowHeight() + static_cast<qreal>(rows - 1) * rowGap));
}

QSize BreakdownGrid::sizeHint() const { return QSize(520, heightForWidth(520)); }
QSize BreakdownGrid::minimumSizeHint() const { return QSize(200, heightForWidth(200)); }

QRectF BreakdownGrid::cell(size_t index, qreal width) const
{
    // Items fill the grid row by row.
    const auto n = static_cast<size_t>(columns(width));
    const qreal cellWidth = (width - columnGap * static_cast<qreal>(n - 1)) / static_cast<qreal>(n);
    const size_t row = index / n;
    const size_t column = index % n;
    return QRectF(static_cast<qreal>(column) * (cellWidth + columnGap), static_cast<qreal>(row) * (rowHeight() + rowGap),
                  cellWidth, rowHeight());
}

void BreakdownGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const HudTheme theme = HudTheme::of(this);
    const QFont label = hudFont(HalvoraType::Style::sectionLabel);
    const QFont value = hudNumberFont(HalvoraType::Style::body, HalvoraFontWeight::medium);
    for (size_t i = 0; i < items_.size(); ++i) {
        const QRectF r = cell(i, width());
        const QString valueText = QString::fromStdString(items_[i].value);
        const qreal valueWidth = std::min(QFontMetricsF(value).horizontalAdvance(valueText) + 1, r.width() * 0.7);
        paintElided(painter, QRectF(r.right() - valueWidth, r.top(), valueWidth, r.height()), valueText, value, theme.text,
                    Qt::AlignRight | Qt::AlignVCenter);
        paintElided(painter, QRectF(r.left(), r.top(), r.width() - valueWidth - 8, r.height()),
                    QString::fromStdString(items_[i].label), label, theme.textSecondary);
    }
}

bool BreakdownGrid::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        for (size_t i = 0; i < items_.size(); ++i)
            if (cell(i, width()).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), QString::fromStdString(items_[i].value), this);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

}  // namespace zentrol
