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

AppsBehindList::AppsBehindList(OverviewContext& context, MenuBarMetric metric, int count, QWidget* parent)
    : QWidget(parent), context_(context), metric_(metric), count_(count)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    empty_ = new HudText(QString(), hudFont(HalvoraType::Style::callout), HudTheme::Role::textSecondary, this);
    layout_->addWidget(empty_);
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

QString AppsBehindList::emptyText() const { return empty_->isVisible() || rows_.empty() ? empty_->text() : QString(); }

void AppsBehindList::showRows(size_t count)
{
    while (pool_.size() < count) {
        auto* row = new BarRow(this);
        layout_->addWidget(row);
        pool_.push_back(row);
    }
    rows_.assign(pool_.begin(), pool_.begin() + static_cast<std::ptrdiff_t>(count));
    for (size_t i = 0; i < pool_.size(); ++i) pool_[i]->setVisible(i < count);
    empty_->setVisible(count == 0);
}

void AppsBehindList::refresh(const TimelineState& state)
{
    const size_t limit = count_ > 0 ? static_cast<size_t>(count_) : 0;
    if (state.isReplaying()) {
        const TimelineMetric metric = replayMetric(metric_);
        std::vector<TimelineOffender> entries;
        if (state.replayMoment && state.replayMoment->offenders && limit > 0)
            entries = state.replayMoment->offenders->top(metric, limit);
        double scale = 1;
        if (!entries.empty()) {
            scale = 0;
            for (const auto& e : entries) scale = std::max(scale, replayFigure(metric, e));
        }
        empty_->setText("No apps were recorded near this moment.");
        showRows(entries.size());
        shown_.clear();
        for (size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            const double figure = replayFigure(metric, e);
            rows_[i]->set(QString::fromStdString(e.name), QString::fromStdString(replayText(metric, e)),
                          MetricBar::fraction(figure, scale),
                          metric == TimelineMetric::cpu ? cpuLevel(static_cast<double>(e.cpuPercent)) : StatusLevel::normal,
                          false);
            rows_[i]->setClickable(false, false);
            rows_[i]->disconnect(this);
        }
        return;
    }
    const auto ranked = Contributors::top(metric_, groupedRows(context_.monitor), static_cast<long>(limit));
    double scale = 1;
    if (!ranked.empty()) {
        scale = 0;
        for (const auto& r : ranked) scale = std::max(scale, liveFigure(metric_, r));
    }
    empty_->setText("Measuring\u2026");
    showRows(ranked.size());
    shown_ = ranked;
    const auto selection = context_.navigation.selection();
    for (size_t i = 0; i < ranked.size(); ++i) {
        const auto& r = ranked[i];
        const bool levelByCPU = metric_ == MenuBarMetric::cpu || metric_ == MenuBarMetric::battery;
        rows_[i]->set(QString::fromStdString(r.sample.name), QString::fromStdString(liveText(metric_, r)),
                      MetricBar::fraction(liveFigure(metric_, r), scale),
                      levelByCPU ? cpuLevel(r.cpuPercent) : StatusLevel::normal,
                      selection && *selection == r.sample.pid);
        rows_[i]->setClickable(true, static_cast<bool>(openMainWindow_));
        rows_[i]->disconnect(this);
        connect(rows_[i], &BarRow::clicked, this, [this, i] {
            if (i < shown_.size()) open(shown_[i]);
        });
    }
}

void AppsBehindList::open(const ProcessRow& row)
{
    const int32_t pid = context_.monitor.mainPID(row);
    auto& nav = context_.navigation;
    if (nav.section() != ZentrolSection::processes) nav.setSection(ZentrolSection::processes);
    nav.setSelection(pid);
    if (!nav.showInspector()) nav.setShowInspector(true);
    if (openMainWindow_) openMainWindow_();
}

}  // namespace zentrol
