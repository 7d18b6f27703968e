#include "Zentrol/Overview/AppsBehindList.h"

#include <QVBoxLayout>

#include <cmath>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Overview/BarRow.h"
#include "Zentrol/Overview/OverviewContext.h"
#include "Zentrol/Overview/OverviewStyle.h"
#include "core/status/Contributors.h"
#include "core/status/MetricBar.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

StatusLevel cpuLevel(std::optional<double> percent)
{
    if (!percent || !std::isfinite(*percent)) return StatusLevel::normal;
    if (*percent >= 100) return StatusLevel::critical;
    if (*percent >= 50) return StatusLevel::elevated;
    return StatusLevel::normal;
}

double replayFigure(TimelineMetric metric, const TimelineOffender& offender)
{
    switch (metric) {
    case TimelineMetric::cpu: return offender.cpuPercent;
    case TimelineMetric::memory: return static_cast<double>(offender.memoryBytes);
    case TimelineMetric::disk: return static_cast<double>(offender.diskReadRate + offender.diskWriteRate);
    }
    return 0;
}

std::string replayText(TimelineMetric metric, const TimelineOffender& offender)
{
    switch (metric) {
    case TimelineMetric::cpu: return ZentrolFormat::cpuPercent(static_cast<double>(offender.cpuPercent)) + "%";
    case TimelineMetric::memory: return ZentrolFormat::bytes(offender.memoryBytes);
    case TimelineMetric::disk: return ZentrolFormat::byteRate(static_cast<double>(offender.diskReadRate + offender.diskWriteRate));
    }
    return {};
}

}  // namespace

// --- BarRowList ---------------------------------------------------------------------

BarRowList::BarRowList(QWidget* parent) : QWidget(parent)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    empty_ = new HudText(QString(), hudFont(HalvoraType::Style::callout), HudTheme::Role::textSecondary, this);
    layout_->addWidget(empty_);
}

QString BarRowList::emptyText() const { return rows_.empty() ? empty_->text() : QString(); }

void BarRowList::showRows(size_t count, const QString& empty)
{
    while (pool_.size() < count) {
        auto* row = new BarRow(this);
        layout_->addWidget(row);
        pool_.push_back(row);
    }
    rows_.assign(pool_.begin(), pool_.begin() + static_cast<std::ptrdiff_t>(count));
    for (size_t i = 0; i < pool_.size(); ++i) pool_[i]->setVisible(i < count);
    empty_->setText(empty);
    empty_->setVisible(count == 0);
}

// --- ReplayOffenderList --------------------------------------------------------------

ReplayOffenderList::ReplayOffenderList(TimelineMetric metric, int count, QWidget* parent)
    : BarRowList(parent), metric_(metric), count_(count)
{
    refresh(std::nullopt);
}

void ReplayOffenderList::refresh(const std::optional<TimelineMoment>& moment) { fill(*this, metric_, count_, moment); }

void ReplayOffenderList::fill(BarRowList& list, TimelineMetric metric, int count, const std::optional<TimelineMoment>& moment)
{
    std::vector<TimelineOffender> entries;
    if (moment && moment->offenders && count > 0) entries = moment->offenders->top(metric, static_cast<size_t>(count));
    double scale = 1;
    if (!entries.empty()) {
        scale = 0;
        for (const auto& e : entries) scale = std::max(scale, replayFigure(metric, e));
    }
    list.showRows(entries.size(), "No apps were recorded near this moment.");
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        BarRow* row = list.rows()[i];
        row->set(QString::fromStdString(e.name), QString::fromStdString(replayText(metric, e)),
                 MetricBar::fraction(replayFigure(metric, e), scale),
                 metric == TimelineMetric::cpu ? cpuLevel(static_cast<double>(e.cpuPercent)) : StatusLevel::normal,
                 false);
        row->setClickable(false, false);
        row->disconnect(&list);
    }
}

// --- AppsBehindList ------------------------------------------------------------------

AppsBehindList::AppsBehindList(OverviewContext& context, MenuBarMetric metric, int count, QWidget* parent)
    : BarRowList(parent), context_(context), metric_(metric), count_(count)
{
}

double AppsBehindList::liveFigure(MenuBarMetric metric, const ProcessRow& row)
{
    switch (metric) {
    case MenuBarMetric::memory: return static_cast<double>(row.memoryBytes().value_or(0));
    case MenuBarMetric::disk:
        return row.ioRates ? row.ioRates->diskReadBytesPerSec + row.ioRates->diskWriteBytesPerSec : 0;
    case MenuBarMetric::battery: return row.energyImpact.value_or(0);
    case MenuBarMetric::cpu:
    case MenuBarMetric::network:
    case MenuBarMetric::gpu: return row.cpuPercent.value_or(0);
    }
    return 0;
}

std::string AppsBehindList::liveText(MenuBarMetric metric, const ProcessRow& row)
{
    switch (metric) {
    case MenuBarMetric::memory: return ZentrolFormat::bytes(row.memoryBytes());
    case MenuBarMetric::disk: return ZentrolFormat::byteRate(liveFigure(metric, row));
    case MenuBarMetric::battery: return ZentrolFormat::decimal(row.energyImpact.value_or(0));
    case MenuBarMetric::cpu:
    case MenuBarMetric::network:
    case MenuBarMetric::gpu: return ZentrolFormat::cpuPercent(row.cpuPercent.value_or(0)) + "%";
    }
    return {};
}

TimelineMetric AppsBehindList::replayMetric(MenuBarMetric metric)
{
    if (metric == MenuBarMetric::memory) return TimelineMetric::memory;
    if (metric == MenuBarMetric::disk) return TimelineMetric::disk;
    return TimelineMetric::cpu;
}

void AppsBehindList::refresh(const TimelineState& state)
{
    const size_t limit = count_ > 0 ? static_cast<size_t>(count_) : 0;
    if (state.isReplaying()) {
        shown_.clear();
        ReplayOffenderList::fill(*this, replayMetric(metric_), count_, state.replayMoment);
        return;
    }
    const auto ranked = Contributors::top(metric_, groupedRows(context_.monitor), static_cast<long>(limit));
    double scale = 1;
    if (!ranked.empty()) {
        scale = 0;
        for (const auto& r : ranked) scale = std::max(scale, liveFigure(metric_, r));
    }
    showRows(ranked.size(), "Measuring\u2026");
    shown_ = ranked;
    const auto selection = context_.navigation.selection();
    for (size_t i = 0; i < ranked.size(); ++i) {
        const auto& r = ranked[i];
        const bool levelByCPU = metric_ == MenuBarMetric::cpu || metric_ == MenuBarMetric::battery;
        BarRow* row = rows()[i];
        row->set(QString::fromStdString(r.sample.name), QString::fromStdString(liveText(metric_, r)),
                      MetricBar::fraction(liveFigure(metric_, r), scale),
                      levelByCPU ? cpuLevel(r.cpuPercent) : StatusLevel::normal,
                      selection && *selection == r.sample.pid, appIcon(context_.monitor, r));
        row->setClickable(true, static_cast<bool>(openMainWindow_));
        row->disconnect(this);
        connect(row, &BarRow::clicked, this, [this, i] {
            if (i < shown_.size()) open(shown_[i]);
        });
    }
}

void AppsBehindList::open(const ProcessRow& row)
{
    const int32_t pid = context_.monitor.mainPID(row);
    auto& nav = context_.navigation;
    if (nav.section() != ZentrolSection::processes) nav.setSection(ZentrolSection::processes);
    nav.setSelection(pid, context_.monitor.startTime(pid));
    if (!nav.showInspector()) nav.setShowInspector(true);
    if (openMainWindow_) openMainWindow_();
}

}  // namespace zentrol
