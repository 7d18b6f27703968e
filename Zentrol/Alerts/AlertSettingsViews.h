#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/AlertKind.h"
#include "core/alerts/AppAlertRule.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"

class QLineEdit;
class QVBoxLayout;

namespace zentrol {

class AlertLogStore;
class AlertNotifier;
class ChoiceButton;
class ProcessMonitor;
class SoftSegmented;

// The presets with the current value added, each value once, ascending.
std::vector<double> alertOptions(std::vector<double> presets, double current);

// The "Now" row under an alert rule: what the watched reading is now.
class AlertNowValue : public QWidget {
public:
    AlertNowValue(AlertKind kind, ProcessMonitor& monitor, QWidget* parent = nullptr);
    static std::optional<std::string> valueText(AlertKind kind, const ProcessMonitor& monitor);

private:
    void refresh();
    AlertKind kind_;
    ProcessMonitor& monitor_;
    HalvoraLabel* value_;
};

// The machine-wide alert rules of the Alerts settings: a switch per kind
// and, while on, its threshold, duration and the reading now. Every change
// goes into the monitor's rule set at once.
class SystemAlertRulesSections : public QWidget {
public:
    SystemAlertRulesSections(ProcessMonitor& monitor, std::function<void()> requestAuthorization, QWidget* parent = nullptr);
    static std::vector<AlertKind> kinds();
    // Writes one field of a kind's rule, clamped; `fromSwitch` asks for
    // permission when the rule was switched on.
    void write(AlertKind kind, std::optional<bool> enabled, std::optional<double> threshold, std::optional<double> duration);

private:
    void rebuild();
    ProcessMonitor& monitor_;
    std::function<void()> requestAuthorization_;
    QVBoxLayout* layout_;
    bool queued_ = false;
};

// "App limits": the per-app rules made with Alert When…, each with a
// switch and Remove.
class AppLimitRulesSection : public QWidget {
public:
    explicit AppLimitRulesSection(ProcessMonitor& monitor, QWidget* parent = nullptr);

private:
    void rebuild();
    ProcessMonitor& monitor_;
    QVBoxLayout* layout_;
    bool queued_ = false;
};

// Send a test notification and export the alert log.
class AlertTestSection : public QWidget {
public:
    AlertTestSection(AlertNotifier& notifier, AlertLogStore& log, std::function<void()> requestAuthorization,
                     QWidget* parent = nullptr);
    bool isSent() const { return sent_; }
    void sendTest();

private:
    void refresh();
    AlertNotifier& notifier_;
    AlertLogStore& log_;
    std::function<void()> requestAuthorization_;
    HalvoraButton* test_;
    HalvoraButton* export_;
    bool sent_ = false;
};

// What the Alert When sheet is opened for.
struct AlertWhenTarget {
    std::string app;
    AppAlertRule::Metric metric = AppAlertRule::Metric::cpu;
    std::string id() const { return app + "|" + (metric == AppAlertRule::Metric::cpu ? "cpu" : "memory"); }
    friend bool operator==(const AlertWhenTarget&, const AlertWhenTarget&) = default;
};

// Creates, changes or removes one app's CPU or memory limit.
class AlertWhenSheet : public QDialog {
public:
    AlertWhenSheet(AlertWhenTarget target, ProcessMonitor& monitor, AlertNotifier* notifier, QWidget* parent = nullptr);

    std::optional<AppAlertRule> existingRule() const;
    void loadExistingRule();
    QString currentValueText() const;
    void setMetric(AppAlertRule::Metric metric);
    void setCPU(double cpu);
    void save();
    void removeAlert();

    AppAlertRule::Metric metric() const { return metric_; }
    double cpu() const { return cpu_; }
    double memory() const { return memory_; }
    double duration() const { return duration_; }
    // "Remove Alert", shown while the metric has a stored rule.
    HalvoraButton* removeButton() const { return remove_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void refreshNow();
    void refreshRemove();
    AlertWhenTarget target_;
    ProcessMonitor& monitor_;
    AlertNotifier* notifier_;
    AppAlertRule::Metric metric_;
    double cpu_ = 200;
    double memory_ = 4'294'967'296.0;
    double duration_ = 300;
    QVBoxLayout* layout_;
    QPointer<HalvoraLabel> now_;
    QPointer<HalvoraButton> remove_;
};

}  // namespace zentrol
