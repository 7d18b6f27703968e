#include "Zentrol/Inspector/GroupDetailView.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Inspector/ProcessIconView.h"
#include "Zentrol/Overview/BarRow.h"
#include "core/status/MetricBar.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraScrollBars.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

GroupDetailView::GroupDetailView(ProcessMonitor& monitor, std::function<void(int32_t)> onSelect,
                                 BrowserBreakdownSection::ArgumentsReader arguments, QWidget* parent)
    : QWidget(parent), monitor_(monitor), onSelect_(std::move(onSelect))
{
    confirmation_ = new SignalConfirmation(monitor_, this);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    halvoraScrollBars(scroll_);
    auto* content = new QWidget;
    auto* stack = columnLayout(14);
    stack->setContentsMargins(14, 14, 14, 14);
    top_ = columnLayout(14);
    stack->addLayout(top_);
    arguments_ = std::move(arguments);
    breakdown_ = new BrowserBreakdownSection({}, onSelect_, arguments_);
    stack->addWidget(breakdown_);
    bottom_ = columnLayout(14);
    stack->addLayout(bottom_);
    stack->addStretch(1);
    content->setLayout(stack);
    scroll_->setWidget(content);
    content->setAutoFillBackground(false);  // the pane's surface shows through
    scroll_->viewport()->setAutoFillBackground(false);
    auto* outer = columnLayout(0);
    outer->addWidget(scroll_);
    setLayout(outer);
    refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, [this] { rebuild(); });
}

void GroupDetailView::setNode(const ProcessNode& node)
{
    const bool first = !node_.group;
    node_ = node;
    if (first && node_.group) {
        auto* old = breakdown_;
        breakdown_ = new BrowserBreakdownSection(*node_.group, onSelect_, arguments_);
        // The layout hands back the old widget's item, which is ours to delete.
        delete old->parentWidget()->layout()->replaceWidget(old, breakdown_);
        delete old;
    }
    rebuild();
}

std::vector<ProcessRow> GroupDetailView::members() const
{
    std::vector<ProcessRow> rows;
    if (node_.children)
        for (const auto& child : *node_.children) rows.push_back(child.row);
    return rows;
}

QString GroupDetailView::countText() const
{
    const int64_t count = node_.group ? node_.group->memberCount : 0;
    return count == 1 ? QStringLiteral("1 process") : QStringLiteral("%1 processes").arg(count);
}

std::vector<GroupDetailView::MemberLine> GroupDetailView::memberLines() const
{
    const auto rows = members();
    double maxCPU = 0;
    bool any = false;
    for (const auto& row : rows)
        if (row.cpuPercent) {
            maxCPU = any ? std::max(maxCPU, *row.cpuPercent) : *row.cpuPercent;
            any = true;
        }
    if (!any) maxCPU = 1;
    std::vector<MemberLine> lines;
    for (const auto& row : rows)
        lines.push_back({row.sample.pid, q(row.sample.name), q(ZentrolFormat::cpuPercent(row.cpuPercent) + "%"),
                         MetricBar::fraction(row.cpuPercent, maxCPU)});
    return lines;
}

void GroupDetailView::rebuild()
{
    if (!node_.group) return;
    const int scrollValue = scroll_->verticalScrollBar()->value();
    const AppGroupInfo& info = *node_.group;
    const ProcessRow& row = node_.row;
    clearInspectorLayout(top_);
    clearInspectorLayout(bottom_);

    auto* header = rowLayout(10);
    header->addWidget(new ProcessIconView(row, info.mainPID.value_or(row.sample.pid), monitor_));
    auto* titles = columnLayout(2);
    auto* name = new InspectorText(q(row.sample.name), HalvoraType::Style::title3);
    name->setSingleLine(Qt::ElideRight);
    titles->addWidget(name);
    auto* count = new InspectorText(countText(), HalvoraType::Style::subheadline, InspectorStyle::textSecondary);
    count->setFont(HalvoraType::spec(HalvoraType::Style::subheadline).withTabularDigits(true).font());
    count->setObjectName(QStringLiteral("memberCount"));
    titles->addWidget(count);
    header->addLayout(titles, 1);
    top_->addLayout(header);

    const auto rows = members();
    if (row.cpuPercent) {
        std::vector<std::vector<ProcessHistoryPoint>> histories;
        for (const auto& member : rows) histories.push_back(monitor_.processHistory().points(member.sample.pid));
        const auto merged = AppGrouping::combinedHistory(histories);
        std::vector<double> cpu, memory;
        for (const auto& point : merged) {
            cpu.push_back(point.cpuPercent);
            memory.push_back(static_cast<double>(point.memoryBytes));
        }
        const QColor color = InspectorStyle::seriesColor(this, false);
        auto* cpuChart = new InspectorChart(QStringLiteral("CPU (all processes)"));
        cpuChart->setData(q(ZentrolFormat::cpuPercent(row.cpuPercent) + "%"), cpu, 100, color);
        auto* memChart = new InspectorChart(QStringLiteral("Memory (all processes)"));
        memChart->setData(q(ZentrolFormat::bytes(row.memoryBytes())), memory, 1, color);
        top_->addWidget(cpuChart);
        top_->addWidget(memChart);
    }

    breakdown_->setMembers(rows);

    auto* app = new InspectorSection(QStringLiteral("App"));
    auto* grid = new InspectorGrid;
    grid->addField(QStringLiteral("Bundle"), q(info.bundlePath), true);
    grid->addField(QStringLiteral("Threads"), q(ZentrolFormat::integer(row.sample.threads)), false);
    grid->addField(QStringLiteral("Disk"),
                   q(ZentrolFormat::byteRate(row.diskReadRate()) + " read · " + ZentrolFormat::byteRate(row.diskWriteRate()) +
                     " written"),
                   false);
    grid->addField(QStringLiteral("Energy (est.)"), q(ZentrolFormat::decimal(row.energyImpact)), false);
    app->content()->addLayout(grid);
    bottom_->addWidget(app);

    auto* processes = new InspectorSection(QStringLiteral("Processes"));
    processes->content()->setSpacing(3);
    for (const auto& line : memberLines()) {
        auto* bar = new BarRow;
        bar->set(line.name, line.value, line.fraction, StatusLevel::normal, false);
        bar->setClickable(true, true);
        bar->setToolTip(QStringLiteral("PID %1 — select to inspect").arg(line.pid));
        bar->setObjectName(QStringLiteral("member-%1").arg(line.pid));
        connect(bar, &BarRow::clicked, this, [this, pid = line.pid] { onSelect_(pid); });
        processes->content()->addWidget(bar);
    }
    bottom_->addWidget(processes);

    auto* actions = rowLayout(6);
    auto* reveal = new InspectorButton(QStringLiteral("Reveal"), QStringLiteral("folder"));
    connect(reveal, &QAbstractButton::clicked, this, &GroupDetailView::revealBundle);
    auto* quit = new InspectorButton(QStringLiteral("Quit…"));
    quit->setObjectName(QStringLiteral("quit"));
    connect(quit, &QAbstractButton::clicked, this, [this] { requestQuit(false); });
    auto* force = new InspectorButton(QStringLiteral("Force Quit…"), {}, InspectorButton::Look::destructive);
    force->setObjectName(QStringLiteral("forceQuit"));
    connect(force, &QAbstractButton::clicked, this, [this] { requestQuit(true); });
    actions->addWidget(reveal);
    actions->addWidget(quit);
    actions->addWidget(force);
    actions->addStretch(1);
    bottom_->addLayout(actions);

    if (QWidget* content = scroll_->widget()) layOutInspectorPane(content);
    scroll_->verticalScrollBar()->setValue(scrollValue);
}

void GroupDetailView::requestQuit(bool force)
{
    if (!node_.group) return;
    // The group's processes as they are now, regrouped from the live rows.
    std::vector<ProcessRow> rows;
    for (const auto& group : monitor_.grouping().groups)
        if (group.id == node_.row.sample.pid) rows = group.members;
    // The confirmation keeps this target, whatever the group holds by the
    // time the user answers.
    const auto target = shownGroupTarget(monitor_, node_.group->mainPID, node_.row.sample.name, rows);
    if (!target) {
        confirmation_->cancel();
        return;
    }
    confirmation_->request(target->request(force ? PendingSignal::Kind::forceQuit : PendingSignal::Kind::quit));
}

void GroupDetailView::revealBundle()
{
    if (node_.group) DesktopActions::reveal(node_.group->bundlePath);
}

}  // namespace zentrol
