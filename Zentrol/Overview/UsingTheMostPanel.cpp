#include "Zentrol/Overview/UsingTheMostPanel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <map>

#include "Zentrol/Alerts/OptimizeService.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Overview/BarRow.h"
#include "Zentrol/Views/DesktopActions.h"
#include "Zentrol/Overview/OverviewContext.h"
#include "Zentrol/Overview/OverviewStyle.h"
#include "Zentrol/Overview/OverviewSymbols.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/alerts/CPUWindow.h"
#include "core/alerts/UsageRanking.h"
#include "core/process/ProcessNaming.h"
#include "core/process/ProcessSafety.h"
#include "core/status/MetricBar.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/SoftSegmented.h"

namespace zentrol {
namespace {

const char* titleOf(UsageKind kind)
{
    switch (kind) {
    case UsageKind::memory: return "Using the most memory";
    case UsageKind::cpu: return "Using the most CPU";
    case UsageKind::energy: return "Using the most energy (est.)";
    }
    return "";
}

const char* footnoteOf(UsageKind kind)
{
    switch (kind) {
    case UsageKind::memory: return "Per app, helpers included. Counts compressed memory too, like Activity Monitor.";
    case UsageKind::cpu: return "Per app. 100% = one core fully busy.";
    case UsageKind::energy: return "Zentrol's estimate from CPU and wake-ups; for ranking, not Apple's Energy Impact.";
    }
    return "";
}

std::optional<std::string> failureOf(const Expected<void, std::string>& result)
{
    if (result) return std::nullopt;
    return result.error();
}

}  // namespace

// --- UsageActionRow ------------------------------------------------------------------

UsageActionRow::UsageActionRow(OverviewContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar_ = new BarRow(this);
    bar_->setClickable(true, false);
    connect(bar_, &BarRow::clicked, this, [this] { showInProcesses(); });
    menuButton_ = new HudButton("ellipsis.circle", QString(), this);
    connect(menuButton_, &HudButton::clicked, this, [this] {
        QMenu* menu = buildMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height())));
    });
}

void UsageActionRow::set(const ProcessRow& row, const QString& valueText, double fraction, StatusLevel level)
{
    row_ = row;
    const QString name = QString::fromStdString(row.sample.name);
    bar_->set(name, valueText, fraction, level, false, appIcon(context_.monitor, row));
    bar_->setToolTip(isPaused() ? name + " is paused" : "Show in Processes");
    menuButton_->setAccessibleName("Actions for " + name);
    setFixedHeight(bar_->sizeHint().height());
    resizeEvent(nullptr);
    update();
}

bool UsageActionRow::isPaused() const { return row_.sample.pid > 0 && context_.monitor.isSuspended(row_.sample.pid); }

bool UsageActionRow::quitAllowed() const
{
    const auto& monitor = context_.monitor;
    const int32_t main = monitor.mainPID(row_);
    const ProcessRow* mainRow = main == row_.sample.pid ? &row_ : monitor.row(main);
    const auto runs = ProcessSafety::runs(mainRow && mainRow->sample.kernelThread);
    return main > 0 && !ProcessSafety::quitRefusal(main, row_.sample.name, runs, monitor.ownPID()) &&
           row_.sample.uid == monitor.currentUID();
}

bool UsageActionRow::pauseOffered() const
{
    if (row_.sample.pid <= 0) return false;
    const auto& apps = context_.monitor.runningApps();
    const auto app = apps.find(row_.sample.pid);
    return app == apps.end() || app->second.activationPolicy != RunningApplication::ActivationPolicy::regular;
}

std::optional<std::string> UsageActionRow::pauseRefusal() const
{
    const auto& monitor = context_.monitor;
    return ProcessSafety::suspendRefusal(row_.sample.pid, row_.sample.name, row_.sample.path,
                                         ProcessSafety::runs(row_.sample.kernelThread), row_.sample.uid,
                                         monitor.currentUID(), monitor.ownPID());
}

std::optional<std::string> UsageActionRow::revealPath() const
{
    if (!row_.sample.path) return std::nullopt;
    if (row_.sample.pid < 0) return row_.sample.path;
    return ProcessNaming::bundlePath(*row_.sample.path).value_or(*row_.sample.path);
}

QMenu* UsageActionRow::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // Ticks re-rank the lines while the menu is open: its items keep the
    // process it was opened on.
    const ProcessTarget target = shownTarget(context_.monitor, row_);
    const QString name = QString::fromStdString(row_.sample.name);
    const bool allowed = quitAllowed();
    auto* quit = menu->addAction("Quit " + name + "\u2026", this, [this, target] { emit quitRequested(target, false); });
    quit->setEnabled(allowed);
    auto* force =
        menu->addAction("Force Quit " + name + "\u2026", this, [this, target] { emit quitRequested(target, true); });
    force->setEnabled(allowed);
    if (pauseOffered()) {
        menu->addSeparator();
        if (isPaused()) {
            menu->addAction("Resume", this, [this, target] { emit resumeRequested(target); });
        } else {
            auto* pause = menu->addAction("Pause\u2026", this, [this, target] { emit pauseRequested(target); });
            const auto refusal = pauseRefusal();
            pause->setEnabled(!refusal);
            pause->setToolTip(refusal ? QString::fromStdString(*refusal) : "Stop it using CPU for a while (SIGSTOP)");
        }
    }
    menu->setToolTipsVisible(true);
    menu->addSeparator();
    if (auto path = revealPath())
        menu->addAction("Reveal in File Manager", this, [path = *path] { revealInFileManager(path); });
    const int32_t shown = context_.monitor.mainPID(row_);
    menu->addAction("Show in Processes", this, [this, shown] { showInProcesses(shown); });
    return menu;
}

void UsageActionRow::showInProcesses() { showInProcesses(context_.monitor.mainPID(row_)); }

void UsageActionRow::showInProcesses(int32_t main)
{
    auto& nav = context_.navigation;
    if (nav.section() != ZentrolSection::processes) nav.setSection(ZentrolSection::processes);
    nav.setSelection(main, context_.monitor.startTime(main));
    if (!nav.showInspector()) nav.setShowInspector(true);
}

void UsageActionRow::resizeEvent(QResizeEvent*)
{
    const int button = 22;
    const int paused = isPaused() ? 13 : 0;
    bar_->setGeometry(0, 0, std::max(0, width() - button - 4 - paused), height());
    menuButton_->setGeometry(width() - button, (height() - button) / 2, button, button);
}

void UsageActionRow::paintEvent(QPaintEvent*)
{
    if (!isPaused()) return;
    QPainter painter(this);
    const HudTheme theme = HudTheme::of(this);
    paintOverviewSymbol(painter, "pause.fill", QRectF(width() - 22 - 4 - 11, (height() - 9) / 2.0, 9, 9), 9,
                        theme.levelColor(StatusLevel::elevated));
}

// --- UsingTheMostPanel ---------------------------------------------------------------

UsingTheMostPanel::UsingTheMostPanel(OverviewContext& context, UsageKind kind, int count, QWidget* parent)
    : QWidget(parent), context_(context), kind_(kind), count_(count)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    title_ = hudLabel(titleOf(kind), this);
    header->addWidget(title_, 1);
    if (kind == UsageKind::cpu) {
        if (const auto choice = windowChoice()) {
            const QString last = "Last " + QString::number(static_cast<int>(*choice / 60)) + " min";
            auto* picker = new SoftSegmented("Now", {"Now", last}, {}, this);
            picker->setAccessibleName("Window");
            connect(picker, &SoftSegmented::selectionWritten, this,
                    [this, choice](const QString& value) { setCPUWindow(value == "Now" ? 0 : *choice); });
            windowPicker_ = picker;
            header->addWidget(picker);
        }
    }
    auto* optimize = new HudButton("wand.and.stars", "Optimize\u2026", this);
    optimize->setToolTip("Find idle apps and runaway processes to quit or pause");
    connect(optimize, &HudButton::clicked, this, [this] {
        if (context_.navigation.section() != ZentrolSection::optimize) context_.navigation.setSection(ZentrolSection::optimize);
    });
    header->addWidget(optimize);
    layout_->addLayout(header);
    measuring_ = new HudText("Measuring\u2026", hudFont(HalvoraType::Style::callout), HudTheme::Role::textSecondary, this);
    layout_->addWidget(measuring_);
    footnote_ = new HudText(footnoteOf(kind), hudFont(HalvoraType::Style::footnote), HudTheme::Role::textTertiary, this);
    footnote_->setWraps(true);
    layout_->addSpacing(2);
    layout_->addWidget(footnote_);

    confirmation_ = new SignalConfirmation(context.monitor, this);
    refresh();
}

UsingTheMostPanel::~UsingTheMostPanel() = default;

ConfirmationAlert* UsingTheMostPanel::pauseDialog() const { return pauseDialog_.data(); }

std::optional<double> UsingTheMostPanel::windowChoice() const
{
    const double span = static_cast<double>(ProcessMonitor::historyCapacity) * rawValue(context_.monitor.interval());
    const double minutes = std::floor(span / 60);
    if (minutes * 60 < 60) return std::nullopt;
    return minutes * 60;
}

void UsingTheMostPanel::setCPUWindow(double seconds)
{
    cpuWindow_ = seconds;
    if (auto* picker = qobject_cast<SoftSegmented*>(windowPicker_))
        picker->setSelection(seconds == 0 ? "Now" : picker->options().value(1));
    refresh();
}

std::optional<double> UsingTheMostPanel::value(const ProcessRow& row) const
{
    switch (kind_) {
    case UsageKind::memory: {
        const auto bytes = row.memoryBytes();
        return bytes ? std::optional<double>(static_cast<double>(*bytes)) : std::nullopt;
    }
    case UsageKind::energy: return row.energyImpact;
    case UsageKind::cpu: break;
    }
    if (cpuWindow_ <= 0) return row.cpuPercent;
    const auto& monitor = context_.monitor;
    std::vector<int32_t> pids;
    if (row.sample.pid < 0) {
        for (const auto& group : monitor.grouping().groups)
            if (group.id == row.sample.pid)
                for (const auto& member : group.members) pids.push_back(member.sample.pid);
    } else {
        pids.push_back(row.sample.pid);
    }
    const Date now = monitor.lastUpdated().value_or(monitor.clock().now());
    std::optional<double> sum;
    for (int32_t pid : pids) {
        std::vector<CPUPoint> points;
        for (const auto& p : monitor.processHistory().points(pid)) points.push_back({p.date, p.cpuPercent});
        if (auto average = CPUWindow::average(points, now, cpuWindow_)) sum = sum.value_or(0) + *average;
    }
    return sum;
}

bool UsingTheMostPanel::showsMeasuring() const { return !measuring_->isHidden(); }

void UsingTheMostPanel::refresh()
{
    const auto groups = groupedRows(context_.monitor);
    const auto ranked = UsageRanking::top(groups, count_ > 0 ? static_cast<size_t>(count_) : 0,
                                          [this](const ProcessRow& row) { return value(row); });
    double scale = 1;
    if (!ranked.empty()) scale = value(ranked.front()).value_or(1);
    measuring_->setVisible(ranked.empty());
    while (lines_.size() < ranked.size()) {
        auto* line = new UsageActionRow(context_, this);
        connect(line, &UsageActionRow::quitRequested, this, [this](const ProcessTarget& target, bool force) {
            confirmation_->request(target.request(force ? PendingSignal::Kind::forceQuit : PendingSignal::Kind::quit));
        });
        connect(line, &UsageActionRow::pauseRequested, this, &UsingTheMostPanel::askToPause);
        connect(line, &UsageActionRow::resumeRequested, this, [this](const ProcessTarget& target) {
            // A failed resume is dropped: the row stays marked while the monitor lists it.
            (void)resume(context_.monitor, target, context_.optimize);
            refresh();
        });
        layout_->insertWidget(2 + static_cast<int>(lines_.size()), line);
        lines_.push_back(line);
    }
    for (size_t i = 0; i < lines_.size(); ++i) {
        lines_[i]->setVisible(i < ranked.size());
        if (i >= ranked.size()) continue;
        const auto& row = ranked[i];
        const double v = value(row).value_or(0);
        QString text;
        StatusLevel level = StatusLevel::normal;
        switch (kind_) {
        case UsageKind::memory:
            text = QString::fromStdString(ZentrolFormat::bytes(static_cast<uint64_t>(std::max(0.0, v))));
            break;
        case UsageKind::cpu: text = QString::fromStdString(ZentrolFormat::cpuPercent(v) + "%"); break;
        case UsageKind::energy: text = QString::fromStdString(ZentrolFormat::decimal(v)); break;
        }
        if (kind_ != UsageKind::memory && std::isfinite(v))
            level = v >= 100 ? StatusLevel::critical : v >= 50 ? StatusLevel::elevated : StatusLevel::normal;
        lines_[i]->set(row, text, MetricBar::fraction(v, scale), level);
    }
}

std::optional<std::string> UsingTheMostPanel::pause(ProcessMonitor& monitor, const ProcessTarget& target,
                                                    OptimizeService* optimize, std::optional<double> resumeAfter)
{
    if (auto refused = liveRefusal(target)) return refused;
    if (optimize) return optimize->pause(target.pid, target.startTime, resumeAfter);
    return failureOf(monitor.setSuspended(true, target.pid));
}

std::optional<std::string> UsingTheMostPanel::resume(ProcessMonitor& monitor, const ProcessTarget& target,
                                                     OptimizeService* optimize)
{
    if (auto refused = liveRefusal(target)) return refused;
    if (optimize) return optimize->resume(target.pid);
    return failureOf(monitor.setSuspended(false, target.pid));
}

void UsingTheMostPanel::askToPause(const ProcessTarget& target)
{
    if (pauseDialog_) pauseDialog_->close();
    // The Optimize model owns the timed resume, so a later choice for the
    // same process replaces an earlier one.
    const auto pauseFor = [this, target](std::optional<double> seconds) {
        return [this, target, seconds] {
            confirmation_->showError(pause(context_.monitor, target, context_.optimize, seconds));
            refresh();
        };
    };
    // Stopping a process is drawn as the destructive choice it is; with two
    // ways to pause, Return takes neither.
    auto* box = new ConfirmationAlert(
        "Pause \u201C" + QString::fromStdString(target.name) + "\u201D?",
        "Zentrol sends SIGSTOP to PID " + QString::number(target.pid) +
            ". It stops using CPU but keeps its memory, and won't respond until resumed. Zentrol also resumes it "
            "when Zentrol quits.",
        {{QStringLiteral("Cancel"), false, {}},
         {QStringLiteral("Pause Until Resumed"), true, pauseFor(std::nullopt)},
         {QStringLiteral("Pause for 10 Minutes"), true, pauseFor(double(timedPauseSeconds))}},
        this, ConfirmationAlert::ReturnKey::lastSafe);
    box->setAttribute(Qt::WA_DeleteOnClose);
    pauseDialog_ = box;
    box->open();
}

}  // namespace zentrol
