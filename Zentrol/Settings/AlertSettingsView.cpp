#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QLocale>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "Zentrol/Common/QtText.h"
#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/Alerts/AlertSettingsViews.h"
#include "Zentrol/Alerts/AlertsUI.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "core/alerts/AlertRuleSet.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraLinkButton.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {


const char* switchTitle(AlertKind kind)
{
    switch (kind) {
    case AlertKind::cpu: return "Notify when a process uses too much CPU";
    case AlertKind::memoryGrowth: return "Notify when a process's memory keeps growing";
    default: return "Notify on sustained disk writes";
    }
}

}  // namespace

double AlertSettingsView::shownCPUThreshold(double stored)
{
    const DisplayUnits units = DisplayUnits::current();
    const double shown = units.cpu == CPUScale::perMac ? stored / static_cast<double>(units.logicalCores) : stored;
    return std::round(shown);  // halves away from zero
}

double AlertSettingsView::storedCPUThreshold(double shown)
{
    const DisplayUnits units = DisplayUnits::current();
    return units.cpu == CPUScale::perMac ? shown * static_cast<double>(units.logicalCores) : shown;
}

std::vector<double> AlertSettingsView::durationChoices(double current)
{
    return alertOptions({5, 10, 30, 60, 120, 300, 600, 1800}, current);
}

std::vector<double> AlertSettingsView::memoryGrowthChoices(double current)
{
    std::vector<double> presets;
    for (double b = 268435456; b <= 8589934592.0; b *= 2) presets.push_back(b);
    return alertOptions(presets, current);
}

std::vector<double> AlertSettingsView::diskWriteChoices(double current)
{
    return alertOptions({20971520, 52428800, 104857600, 209715200, 524288000}, current);
}

AlertSettingsView::AlertSettingsView(SettingsContext& context, QWidget* parent)
    : SettingsForm(parent), context_(context)
{
    ProcessMonitor& monitor = context_.monitor;
    for (AlertKind kind : {AlertKind::cpu, AlertKind::memoryGrowth, AlertKind::diskWrite}) {
        auto* section = addSection();
        auto* toggle = new HalvoraToggle(QString::fromLatin1(switchTitle(kind)));
        connect(toggle, &QAbstractButton::clicked, this, [this, kind](bool on) { setRuleEnabled(on, kind); });
        section->addRow(toggle);

        QWidget* thresholdControl = nullptr;
        std::function<void(const AlertRuleConfig&)> syncThreshold;
        if (kind == AlertKind::cpu) {
            auto* group = new QWidget;
            auto* line = new QHBoxLayout(group);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            cpuThreshold_ = new SettingsNumberStepper;
            cpuThreshold_->field()->setAccessibleName(QStringLiteral("Threshold"));
            line->addWidget(cpuThreshold_);
            line->addWidget(settingsBodyText(QStringLiteral("%")));
            connect(cpuThreshold_, &SettingsNumberStepper::edited, this,
                    [this](double shown) { setRuleValue(AlertKind::cpu, storedCPUThreshold(shown), std::nullopt); });
            thresholdControl = group;
            section->addRow(QStringLiteral("CPU above"), group);
            syncThreshold = [this](const AlertRuleConfig& rule) {
                const DisplayUnits units = DisplayUnits::current();
                const auto [lower, upper] = CPUScaleMath::displayRange(units.cpu, 5, 1600, units.logicalCores);
                cpuThreshold_->setRange(lower, upper, CPUScaleMath::thresholdStep(units.cpu));
                cpuThreshold_->showValue(shownCPUThreshold(rule.threshold));
                cpuFooter_->setText(units.cpu == CPUScale::perMac ? QStringLiteral("100 % is every core busy.")
                                                                  : QStringLiteral("100 % is one full core."));
            };
        } else {
            auto* picker = new SettingsPicker;
            const bool memory = kind == AlertKind::memoryGrowth;
            connect(picker, &SettingsPicker::chosen, this,
                    [this, kind](const QVariant& v) { setRuleValue(kind, v.toDouble(), std::nullopt); });
            thresholdControl = picker;
            section->addRow(memory ? QStringLiteral("Grows by") : QStringLiteral("Writing more than"), picker);
            syncThreshold = [picker, memory](const AlertRuleConfig& rule) {
                picker->clear();
                for (double v : memory ? memoryGrowthChoices(rule.threshold) : diskWriteChoices(rule.threshold))
                    picker->addChoice(QString::fromStdString(memory ? ZentrolFormat::bytes(static_cast<uint64_t>(v))
                                                                    : ZentrolFormat::byteRate(v)),
                                      v);
                picker->showValue(rule.threshold);
            };
        }
        section->addRow(new AlertNowValue(kind, monitor));
        auto* duration = new SettingsPicker;
        connect(duration, &SettingsPicker::chosen, this,
                [this, kind](const QVariant& v) { setRuleValue(kind, std::nullopt, v.toDouble()); });
        section->addRow(kind == AlertKind::memoryGrowth ? QStringLiteral("Within") : QStringLiteral("For at least"),
                        duration);
        if (kind == AlertKind::cpu) {
            section->setFooter(QStringLiteral("100 % is one full core."), QStringLiteral("Each process alerts once per busy stretch, then stays quiet for 5 "
                                                  "minutes. Durations under a minute make Zentrol check all processes "
                                                  "that often in the background."));
            cpuFooter_ = section->footer();
        }
        syncs_.push_back([this, kind, toggle, thresholdControl, duration, syncThreshold] {
            const AlertRuleConfig rule = context_.monitor.alertRules().rule(kind);
            const QSignalBlocker b(toggle);
            toggle->setChecked(rule.isEnabled);
            syncThreshold(rule);
            thresholdControl->setEnabled(rule.isEnabled);
            duration->clear();
            for (double d : durationChoices(rule.durationSeconds))
                duration->addChoice(QString::fromStdString(ZentrolFormat::duration(d)), d);
            duration->showValue(rule.durationSeconds);
            duration->setEnabled(rule.isEnabled);
        });
    }

    // The alerts' own sections: the machine-wide rules, the app limits, and
    // the test notification with the log's export.
    const auto ask = [this] { requestAuthorization(); };
    addWidget(new SystemAlertRulesSections(monitor, ask));
    addWidget(new AppLimitRulesSection(monitor));
    if (context_.notifier && context_.alertLog)
        addWidget(new AlertTestSection(*context_.notifier, *context_.alertLog, ask));

    ignored_ = addSection(QStringLiteral("Never alert about"));
    snoozed_ = addSection(QStringLiteral("Snoozed"));

    denied_ = addSection();
    auto* warning = new QWidget;
    auto* warningLine = new QHBoxLayout(warning);
    warningLine->setContentsMargins(0, 6, 0, 6);
    warningLine->setSpacing(8);
    warningLine->addWidget(new AlertsSymbolView(QStringLiteral("exclamationmark.triangle"), 13, 18,
                                                [](const AlertsColors& c) { return c.level(StatusLevel::elevated); }),
                           0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* text = settingsBodyText(QStringLiteral("Notifications for Zentrol are turned off in System Settings."));
    text->setWrapWidth(420);
    column->addWidget(text);
    // The desktop has no per-app switch: permission is asked again, which
    // succeeds once a notification service runs.
    auto* open = new HalvoraLinkButton(QStringLiteral("Open Notification Settings\u2026"), QUrl(),
                                       HalvoraType::font(HalvoraType::Style::body));
    connect(open, &QAbstractButton::clicked, this, &AlertSettingsView::requestAuthorization);
    column->addWidget(open, 0, Qt::AlignLeft);
    warningLine->addLayout(column, 1);
    denied_->addRow(warning);

    connect(&monitor, &ProcessMonitor::alertRulesChanged, this, &AlertSettingsView::sync);
    // Coming back after changing the permission elsewhere.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refreshAuthorization();
    });
    refreshAuthorization();
    sync();
}

AlertSettingsView::~AlertSettingsView() = default;

void AlertSettingsView::refreshAuthorization()
{
    notificationsDenied_ =
        context_.notifier && context_.notifier->authorizationStatus() == AlertNotifier::Authorization::denied;
    if (denied_) denied_->setVisible(notificationsDenied_ && context_.monitor.alertRules().hasEnabledRules());
}

void AlertSettingsView::requestAuthorization()
{
    if (!context_.notifier) return;
    // The answer itself is not shown: the refreshed status decides.
    context_.notifier->requestAuthorization([self = QPointer<AlertSettingsView>(this)](bool) {
        if (self) self->refreshAuthorization();
    });
}

void AlertSettingsView::setRuleEnabled(bool enabled, AlertKind kind)
{
    AlertRuleSet rules = context_.monitor.alertRules();
    const AlertRuleConfig rule = rules.rule(kind);
    rules.setRule(AlertRuleConfig::clamped(kind, enabled, rule.threshold, rule.durationSeconds));
    context_.monitor.setAlertRules(std::move(rules));
    // Only switching on asks.
    if (enabled) requestAuthorization();
}

void AlertSettingsView::setRuleValue(AlertKind kind, std::optional<double> threshold, std::optional<double> duration)
{
    AlertRuleSet rules = context_.monitor.alertRules();
    const AlertRuleConfig rule = rules.rule(kind);
    rules.setRule(AlertRuleConfig::clamped(kind, rule.isEnabled, threshold.value_or(rule.threshold),
                                           duration.value_or(rule.durationSeconds)));
    context_.monitor.setAlertRules(std::move(rules));
    // A clamped value shows as stored even when the set did not change.
    sync();
}

void AlertSettingsView::addIgnoredApp(const QString& name)
{
    QString trimmed = name;
    while (trimmed.startsWith(QLatin1Char(' '))) trimmed.remove(0, 1);
    while (trimmed.endsWith(QLatin1Char(' '))) trimmed.chop(1);
    AlertRuleSet rules = context_.monitor.alertRules();
    rules.ignore(trimmed.toStdString());
    context_.monitor.setAlertRules(std::move(rules));
    if (newIgnore_) newIgnore_->clear();
}

void AlertSettingsView::removeIgnoredApp(const std::string& name)
{
    AlertRuleSet rules = context_.monitor.alertRules();
    rules.unignore(name);
    context_.monitor.setAlertRules(std::move(rules));
}

void AlertSettingsView::clearSnoozes()
{
    AlertRuleSet rules = context_.monitor.alertRules();
    rules.snoozes.clear();
    context_.monitor.setAlertRules(std::move(rules));
}

void AlertSettingsView::sync()
{
    for (const auto& step : syncs_) step();
    denied_->setVisible(notificationsDenied_ && context_.monitor.alertRules().hasEnabledRules());
    const AlertRuleSet& rules = context_.monitor.alertRules();

    const QString pending = newIgnore_ ? newIgnore_->text() : QString();
    ignored_->clearRows();
    if (rules.ignoredApps.empty()) {
        auto* none = settingsFootnote(QStringLiteral("No ignored apps"));
        none->setToolTip(QStringLiteral("Use \u201cNever Alert About\u2026\u201d in a process's menu, or a "
                                        "notification's Ignore This App button."));
        ignored_->addRow(none);
    }
    for (const std::string& app : rules.ignoredApps) {
        auto* remove = new HalvoraLinkButton(QStringLiteral("Remove"), QUrl(), HalvoraType::font(HalvoraType::Style::body));
        connect(remove, &QAbstractButton::clicked, this, [this, app] { removeIgnoredApp(app); });
        ignored_->addRow(QString::fromStdString(app), remove);
    }
    auto* addRow = new QWidget;
    auto* line = new QHBoxLayout(addRow);
    line->setContentsMargins(0, 4, 0, 4);
    newIgnore_ = new SettingsTextField(QStringLiteral("App or process name"));
    newIgnore_->setText(pending);
    auto* add = new HalvoraButton(QStringLiteral("Add"));
    const auto enableAdd = [this, add] { add->setEnabled(!newIgnore_->text().trimmed().isEmpty()); };
    connect(newIgnore_, &QLineEdit::textChanged, add, enableAdd);
    connect(add, &QAbstractButton::clicked, this, [this] { addIgnoredApp(newIgnore_->text()); });
    enableAdd();
    line->addWidget(newIgnore_, 1);
    line->addWidget(add);
    ignored_->addRow(addRow);

    snoozed_->clearRows();
    snoozed_->setVisible(!rules.snoozes.empty());
    for (const AlertSnooze& snooze : rules.snoozes) {
        const QString what = QString::fromStdString(snooze.app) + QStringLiteral(" \u00B7 ") +
                             (snooze.kind ? qtText(title(*snooze.kind)) : QStringLiteral("all alerts"));
        const QDateTime until =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(snooze.until.timeIntervalSince1970() * 1000));
        auto* when = settingsFootnote(QStringLiteral("until ") + QLocale().toString(until.time(), QLocale::ShortFormat));
        snoozed_->addRow(what, when);
    }
    if (!rules.snoozes.empty()) {
        auto* clear = new HalvoraButton(QStringLiteral("Clear Snoozes"));
        connect(clear, &QAbstractButton::clicked, this, &AlertSettingsView::clearSnoozes);
        auto* row = new QWidget;
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 4, 0, 4);
        l->addWidget(clear);
        l->addStretch(1);
        snoozed_->addRow(row);
    }
}

}  // namespace zentrol
