#include "Zentrol/App/ZentrolOnboarding.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/App/OnboardingParts.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "core/common/SettingsKeys.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraThemed.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

ZentrolOnboardingPrefs::ZentrolOnboardingPrefs(SettingsStore& settings, QObject* parent)
    : QObject(parent), settings_(settings), show_(settings.exactBool(SettingsKeys::showMenuBarExtra).value_or(true))
{
}

void ZentrolOnboardingPrefs::setShowMenuBarExtra(bool show)
{
    const bool changed = show != show_;
    show_ = show;
    if (changed) emit showMenuBarExtraChanged();
    (void)settings_.setBool(SettingsKeys::showMenuBarExtra, show);
}

std::string ZentrolOnboardingView::restrictedStatus(int64_t restrictedCount)
{
    if (restrictedCount < 1) return "Ready";
    return std::to_string(restrictedCount) + " show —";
}

std::string ZentrolOnboardingView::cpuAlertDetail(double thresholdPercent, double durationSeconds)
{
    const auto whole = std::isfinite(thresholdPercent) ? static_cast<long long>(std::trunc(thresholdPercent)) : 0;
    return "Above " + std::to_string(whole) + " % for " + ZentrolFormat::duration(durationSeconds) + ".";
}

ZentrolOnboardingView::ZentrolOnboardingView(ProcessMonitor& monitor, OnboardingState* state,
                                             ZentrolOnboardingPrefs* prefs, std::function<void()> onFinish,
                                             AlertNotifier* notifier, QWidget* parent)
    : QWidget(parent), monitor_(monitor), state_(state), prefs_(prefs), notifier_(notifier)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new OnboardingScaffold(state, 2, std::move(onFinish), [this](int index) { return page(index); });
    if (notifier_) scaffold->setNotificationAccess(NotificationAccess::of(*notifier_));
    column->addWidget(scaffold);
    setFocusProxy(scaffold);
    connect(&monitor_, &ProcessMonitor::restrictedCountChanged, this, &ZentrolOnboardingView::refresh);
    connect(&monitor_, &ProcessMonitor::alertRulesChanged, this, &ZentrolOnboardingView::refresh);
    if (prefs_) connect(prefs_, &ZentrolOnboardingPrefs::showMenuBarExtraChanged, this, &ZentrolOnboardingView::refresh);
}

QWidget* ZentrolOnboardingView::page(int index) { return index == 0 ? welcomePage() : setUpPage(); }

QWidget* ZentrolOnboardingView::welcomePage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(22);
    column->addWidget(onboardingHeader(QStringLiteral("Welcome to Zentrol"),
                                       QStringLiteral("See what your Mac is doing, and which process is doing it."), true));
    auto* highlights = new QWidget;
    highlights->setMaximumWidth(460);
    auto* list = new QVBoxLayout(highlights);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(14);
    list->addWidget(onboardingHighlight("list.bullet.indent", "Every process", "CPU, memory, disk and energy, grouped by app."));
    list->addWidget(onboardingHighlight("clock.arrow.circlepath", "What slowed my Mac?",
                                        "Scrub back through history to see who was busy."));
    list->addWidget(onboardingHighlight("bell.badge", "Alerts", "Get notified when something keeps a core busy."));
    column->addWidget(highlights, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* ZentrolOnboardingView::setUpPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(onboardingHeader(
        QStringLiteral("Set up"),
        QStringLiteral("Zentrol works without admin rights. Only the optional fan control helper asks for approval."), false));

    restricted_ = new StatusRow("lock", QStringLiteral("Without admin rights"),
                                QStringLiteral("Some system processes show — instead of numbers."));
    column->addWidget(restricted_);

    cpuSwitch_ = new OnboardingSwitch(QStringLiteral("CPU alerts"), QStringLiteral("Notify when a process uses too much CPU"));
    connect(cpuSwitch_, &OnboardingSwitch::toggled, this, [this](bool on) {
        const auto rule = monitor_.alertRules().rule(AlertKind::cpu);
        monitor_.setCPUAlert(on, rule.threshold, rule.durationSeconds);
    });
    cpu_ = new StatusRow("cpu", QStringLiteral("CPU alerts"), {}, cpuSwitch_);
    column->addWidget(cpu_);

    // Once notifications are allowed through "Allow…", CPU alerts go on.
    notifications_ = new NotificationsRow(
        state_, QStringLiteral("Needed to show CPU alerts."),
        notifier_ ? NotificationAccess::of(*notifier_) : NotificationAccess{}, [this] {
            const auto rule = monitor_.alertRules().rule(AlertKind::cpu);
            monitor_.setCPUAlert(true, rule.threshold, rule.durationSeconds);
        });
    column->addWidget(notifications_);

    menuBarSwitch_ = new OnboardingSwitch(QStringLiteral("Show in menu bar"), QStringLiteral("Show Zentrol in the menu bar"));
    connect(menuBarSwitch_, &OnboardingSwitch::toggled, this, [this](bool on) {
        if (prefs_) prefs_->setShowMenuBarExtra(on);
    });
    menuBar_ = new StatusRow("menubar.rectangle", QStringLiteral("Menu bar"),
                             QStringLiteral("Your Mac's health, one click away."), menuBarSwitch_);
    column->addWidget(menuBar_);
    column->addStretch(1);
    refresh();
    return page;
}

void ZentrolOnboardingView::refresh()
{
    if (restricted_)
        restricted_->setStatus(StatusRow::Status::ok,
                               QString::fromStdString(restrictedStatus(monitor_.restrictedCount())));
    const auto rule = monitor_.alertRules().rule(AlertKind::cpu);
    if (cpu_) {
        cpu_->setDetail(QString::fromStdString(cpuAlertDetail(rule.threshold, rule.durationSeconds)));
        cpu_->setStatus(rule.isEnabled ? StatusRow::Status::ok : StatusRow::Status::missing,
                        rule.isEnabled ? QStringLiteral("On") : QStringLiteral("Off"));
    }
    if (cpuSwitch_) cpuSwitch_->setOn(rule.isEnabled);
    const bool shown = !prefs_ || prefs_->showMenuBarExtra();
    if (menuBar_)
        menuBar_->setStatus(shown ? StatusRow::Status::ok : StatusRow::Status::missing,
                            shown ? QStringLiteral("Shown") : QStringLiteral("Hidden"));
    if (menuBarSwitch_) menuBarSwitch_->setOn(shown);
}

bool hasPriorSettings(const std::vector<std::string>& storedKeys)
{
    for (const std::string& key : storedKeys)
        if (key.starts_with("zentrol.") && key != OnboardingWindowHost::defaultsKey &&
            key != SettingsKeys::menuBarLayoutVersion)
            return true;
    return false;
}

OnboardingWindowHost& OnboardingWindowHost::shared()
{
    static auto* host = new OnboardingWindowHost;
    return *host;
}

void OnboardingWindowHost::show(ProcessMonitor& monitor, SettingsStore& settings, AlertNotifier* notifier, QWidget* owner)
{
    (void)settings.setBool(defaultsKey, true);
    if (window_ && window_->isVisible()) {
        window_->raise();
        window_->activateWindow();
        return;
    }
    delete window_.data();
    // A window of its own, transient for its owner: it stays above it.
    auto* window = new QWidget(owner, Qt::Dialog);
    window->setWindowTitle(QString::fromUtf8(title));
    window->setObjectName(QStringLiteral("zentrol-onboarding"));
    window->setFixedSize(640, 480);
    auto* state = new OnboardingState(window);
    auto* prefs = new ZentrolOnboardingPrefs(settings, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ZentrolOnboardingView(monitor, state, prefs, [this] { finish(); }, notifier);
    layout->addWidget(view);
    // Keys reach the pager from the start: Return presses Continue.
    window->setFocusProxy(view);
    halvoraThemedIfEnabled(window);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    window_ = window;
    window->show();
    window->raise();
    window->activateWindow();
    view->setFocus(Qt::ActiveWindowFocusReason);
}

void OnboardingWindowHost::finish()
{
    if (!window_) return;
    QWidget* window = window_;
    window_ = nullptr;
    window->close();
    window->deleteLater();
}

}  // namespace zentrol
