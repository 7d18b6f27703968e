#include "Zentrol/Alerts/AlertSettingsViews.h"

#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/Alerts/AlertsUI.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "core/alerts/AlertRuleConfig.h"
#include "core/alerts/AlertValueFormat.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/SoftSegmented.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {

namespace {

using Style = HalvoraType::Style;

QString q(const std::string& text) { return QString::fromStdString(text); }

// One row of a grouped form: the label on the left, the control on the right.
QHBoxLayout* formRow(const QString& label, QWidget* control)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(alertsLabel(label, Style::callout, AlertsTone::text), 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

HalvoraLabel* footer(const QString& text)
{
    auto* label = alertsLabel(text, Style::footnote, AlertsTone::secondary);
    label->setWrapWidth(4000);
    label->setMinimumWidth(40);
    return label;
}

int indexOf(const std::vector<double>& values, double value)
{
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == value) return static_cast<int>(i);
    return -1;
}

struct KindRow {
    AlertKind kind;
    const char* toggle;
    const char* picker;
    std::vector<double> presets;
    bool fixed;
    bool hasDuration;
    const char* footer;
};

const std::vector<KindRow>& kindRows()
{
    static const std::vector<KindRow> rows{
        {AlertKind::thermal, "Notify when the Mac runs hot", "Thermal state", {1, 2, 3}, true, true,
         "Names the busiest app. The system slows the computer down from Serious on."},
        {AlertKind::memoryPressure, "Notify on memory pressure", "Pressure", {2, 4}, true, true, nullptr},
        {AlertKind::networkBurst, "Notify on heavy network traffic", "Traffic above",
         {10485760, 20971520, 52428800, 104857600, 209715200, 524288000}, false, true, nullptr},
        {AlertKind::lowDisk, "Notify when the startup disk is nearly full", "Free space below",
         {5e9, 10e9, 20e9, 50e9, 100e9}, false, false, nullptr},
        {AlertKind::temperature, "Notify when the CPU gets too hot", "CPU above", {80, 85, 90, 95, 100, 105}, false, true,
         "Reads the temperature sensors every 5 s while on."},
        {AlertKind::devIdle, "Notify about idle dev servers", "Idle for", {1, 2, 4, 8, 24, 72}, false, false,
         "Node, Python, Ruby and other dev servers with no activity."},
    };
    return rows;
}

QString optionLabel(AlertKind kind, double value)
{
    switch (kind) {
    case AlertKind::thermal:
        return value == 1 ? QObject::tr("Fair or worse") : value == 2 ? QObject::tr("Serious or worse") : QObject::tr("Critical");
    case AlertKind::memoryPressure: return value == 2 ? QObject::tr("Warning or worse") : QObject::tr("Critical");
    case AlertKind::networkBurst: return q(ZentrolFormat::byteRate(value));
    case AlertKind::lowDisk: return q(AlertValueFormat::gigabytes(value));
    case AlertKind::temperature: return QObject::tr("%1°").arg(static_cast<long long>(value));
    case AlertKind::devIdle:
        return value == 1 ? QObject::tr("1 hour") : QObject::tr("%1 hours").arg(static_cast<long long>(value));
    default: return QString::number(value);
    }
}

const std::vector<double> durationPresets{5, 30, 60, 120, 300, 600, 1800};

// A number field in the appearance's colours.
class NumberField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const auto c = AlertsColors::of(this);
        const QColor base = c.dark ? c.elevated.lighter(118) : QColor(Qt::white);
        if (palette().color(QPalette::Base) != base || palette().color(QPalette::Text) != c.text) {
            QPalette p = palette();
            p.setColor(QPalette::Base, base);
            p.setColor(QPalette::Text, c.text);
            setPalette(p);
        }
        QLineEdit::paintEvent(event);
    }
};

}  // namespace

std::vector<double> alertOptions(std::vector<double> presets, double current)
{
    presets.push_back(current);
    std::sort(presets.begin(), presets.end());
    presets.erase(std::unique(presets.begin(), presets.end()), presets.end());
    return presets;
}

// --- Now ----------------------------------------------------------------------------------------

std::optional<std::string> AlertNowValue::valueText(AlertKind kind, const ProcessMonitor& monitor)
{
    const auto& rows = monitor.rows();
    switch (kind) {
    case AlertKind::cpu: {
        const ProcessRow* best = nullptr;
        for (const auto& row : rows)
            if (!best || row.cpuPercent.value_or(0) > best->cpuPercent.value_or(0)) best = &row;
        if (!best || !best->cpuPercent) return std::nullopt;
        return ZentrolFormat::cpuPercent(best->cpuPercent) + "% (" + best->sample.name + ")";
    }
    case AlertKind::diskWrite: {
        const ProcessRow* best = nullptr;
        for (const auto& row : rows)
            if (!best || row.diskWriteRate().value_or(0) > best->diskWriteRate().value_or(0)) best = &row;
        if (!best) return std::nullopt;
        return ZentrolFormat::byteRate(best->diskWriteRate()) + " (" + best->sample.name + ")";
    }
    case AlertKind::thermal: {
        static const char* names[] = {"Nominal", "Fair", "Serious", "Critical"};
        return std::string(names[std::clamp(static_cast<int>(monitor.thermal()), 0, 3)]);
    }
    case AlertKind::memoryPressure:
        return std::string(monitor.pressure() == MemoryPressure::normal    ? "Normal"
                           : monitor.pressure() == MemoryPressure::warning ? "Warning"
                                                                           : "Critical");
    case AlertKind::networkBurst:
        if (!monitor.network()) return std::nullopt;
        return ZentrolFormat::byteRate(monitor.network()->inPerSec + monitor.network()->outPerSec);
    case AlertKind::lowDisk: {
        const auto& volume = monitor.hardware().startupVolume();
        if (!volume) return std::nullopt;
        return AlertValueFormat::gigabytes(static_cast<double>(volume->availableBytes)) + " free";
    }
    case AlertKind::temperature: {
        const auto& sensors = monitor.hardware().sensors();
        if (!sensors) return std::nullopt;
        const auto hottest = sensors->hottest(SensorGroup::cpu);
        if (!hottest) return std::nullopt;
        return std::to_string(static_cast<long long>(std::round(hottest->celsius))) + "°";
    }
    case AlertKind::devIdle: {
        const Date reference = monitor.lastUpdated().value_or(monitor.clock().now());
        int64_t idle = 0;
        for (const auto& row : rows)
            if (monitor.insights().devIdle().state(row.sample.pid, &row, reference).isIdle()) ++idle;
        if (idle == 0) return std::string("No idle dev servers");
        if (idle == 1) return std::string("1 idle dev server");
        return std::to_string(idle) + " idle dev servers";
    }
    case AlertKind::memoryGrowth:
    case AlertKind::appLimit: return std::nullopt;
    }
    return std::nullopt;
}

AlertNowValue::AlertNowValue(AlertKind kind, ProcessMonitor& monitor, QWidget* parent)
    : QWidget(parent), kind_(kind), monitor_(monitor)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(alertsLabel(tr("Now"), Style::callout, AlertsTone::text));
    row->addStretch(1);
    value_ = new HalvoraLabel(QString(), HalvoraType::spec(Style::callout).withTabularDigits(true).font());
    QPointer<HalvoraLabel> self(value_);
    value_->setColor([self](const HalvoraEnvironment&) { return AlertsColors::of(self.data()).secondary; });
    row->addWidget(value_);
    refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, [this] { refresh(); });
    refresh();
}

void AlertNowValue::refresh()
{
    const auto text = valueText(kind_, monitor_);
    setVisible(text.has_value());
    if (text) value_->setText(q(*text));
}

// --- System rules -------------------------------------------------------------------------------

std::vector<AlertKind> SystemAlertRulesSections::kinds()
{
    std::vector<AlertKind> kinds;
    for (const auto& row : kindRows()) kinds.push_back(row.kind);
    return kinds;
}

SystemAlertRulesSections::SystemAlertRulesSections(ProcessMonitor& monitor, std::function<void()> requestAuthorization,
                                                   QWidget* parent)
    : QWidget(parent), monitor_(monitor), requestAuthorization_(std::move(requestAuthorization)), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    connect(&monitor_, &ProcessMonitor::alertRulesChanged, this, [this] {
        if (queued_) return;
        queued_ = true;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    });
    rebuild();
}

void SystemAlertRulesSections::write(AlertKind kind, std::optional<bool> enabled, std::optional<double> threshold,
                                     std::optional<double> duration)
{
    AlertRuleSet rules = monitor_.alertRules();
    const AlertRuleConfig current = rules.rule(kind);
    const AlertRuleConfig next = AlertRuleConfig::clamped(kind, enabled.value_or(current.isEnabled),
                                                          threshold.value_or(current.threshold),
                                                          duration.value_or(current.durationSeconds));
    rules.setRule(next);
    monitor_.setAlertRules(std::move(rules));
    if (enabled && next.isEnabled && requestAuthorization_) requestAuthorization_();
}

void SystemAlertRulesSections::rebuild()
{
    queued_ = false;
    clearLayout(layout_);
    for (const auto& row : kindRows()) {
        const AlertRuleConfig rule = monitor_.alertRules().rule(row.kind);
        auto* card = new AlertsCard(12, 8);
        auto* toggle = new HalvoraToggle(tr(row.toggle));
        toggle->setChecked(rule.isEnabled);
        const AlertKind kind = row.kind;
        connect(toggle, &QAbstractButton::toggled, this, [this, kind](bool on) { write(kind, on, {}, {}); });
        card->content()->addWidget(toggle);
        if (rule.isEnabled) {
            const auto options = row.fixed ? row.presets : alertOptions(row.presets, rule.threshold);
            QStringList titles;
            for (double v : options) titles << optionLabel(row.kind, v);
            auto* picker = new ChoiceButton(titles, indexOf(options, rule.threshold), 170);
            connect(picker, &ChoiceButton::chosen, this, [this, kind, options](int i) { write(kind, {}, options[i], {}); });
            card->content()->addLayout(formRow(tr(row.picker), picker));
            if (row.hasDuration) {
                const auto durations = alertOptions(durationPresets, rule.durationSeconds);
                QStringList durationTitles;
                for (double v : durations) durationTitles << q(ZentrolFormat::duration(v));
                auto* durationPicker = new ChoiceButton(durationTitles, indexOf(durations, rule.durationSeconds), 170);
                connect(durationPicker, &ChoiceButton::chosen, this,
                        [this, kind, durations](int i) { write(kind, {}, {}, durations[i]); });
                card->content()->addLayout(formRow(tr("For at least"), durationPicker));
            }
            card->content()->addWidget(new AlertNowValue(row.kind, monitor_));
        }
        layout_->addWidget(card);
        if (rule.isEnabled && row.footer) {
            auto* f = footer(tr(row.footer));
            f->setContentsMargins(12, 0, 12, 0);
            layout_->addWidget(f);
        }
    }
}

// --- App limits ----------------------------------------------------------------------------------

AppLimitRulesSection::AppLimitRulesSection(ProcessMonitor& monitor, QWidget* parent)
    : QWidget(parent), monitor_(monitor), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(6);
    connect(&monitor_, &ProcessMonitor::alertRulesChanged, this, [this] {
        if (queued_) return;
        queued_ = true;
        QTimer::singleShot(0, this, [this] { rebuild(); });
    });
    rebuild();
}

void AppLimitRulesSection::rebuild()
{
    queued_ = false;
    clearLayout(layout_);
    layout_->addWidget(alertsLabel(tr("APP LIMITS"), Style::sectionLabel, AlertsTone::secondary));
    auto* card = new AlertsCard(12, 10);
    const auto& rules = monitor_.alertRules().appRules;
    if (rules.empty()) {
        auto* none = alertsLabel(tr("None yet"), Style::footnote, AlertsTone::secondary);
        none->setToolTip(tr("Right-click an app or process in the list and choose Alert When…"));
        card->content()->addWidget(none);
    }
    for (const auto& rule : rules) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* toggle = new HalvoraToggle(QString());
        toggle->setChecked(rule.isEnabled);
        toggle->setAccessibleName(q(rule.app));
        connect(toggle, &QAbstractButton::toggled, this, [this, rule](bool on) {
            AlertRuleSet rules = monitor_.alertRules();
            AppAlertRule changed = rule;
            changed.isEnabled = on;
            rules.setAppRule(changed);
            monitor_.setAlertRules(std::move(rules));
        });
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(alertsLabel(q(rule.app), Style::callout, AlertsTone::text, nullptr, HalvoraFontWeight::medium));
        texts->addWidget(alertsLabel(q(rule.summary()), Style::footnote, AlertsTone::secondary));
        row->addLayout(texts);
        row->addStretch(1);
        auto* remove = new AlertsLinkButton(tr("Remove"), Style::subheadline);
        remove->setToolTip(tr("Change a limit with Alert When… on the app in the process list"));
        const std::string id = rule.id();
        connect(remove, &QAbstractButton::clicked, this, [this, id] {
            AlertRuleSet rules = monitor_.alertRules();
            rules.removeAppRule(id);
            monitor_.setAlertRules(std::move(rules));
        });
        row->addWidget(remove, 0, Qt::AlignVCenter);
        card->content()->addLayout(row);
    }
    layout_->addWidget(card);
}

// --- Test and export ----------------------------------------------------------------------------

AlertTestSection::AlertTestSection(AlertNotifier& notifier, AlertLogStore& log, std::function<void()> requestAuthorization,
                                   QWidget* parent)
    : QWidget(parent), notifier_(notifier), log_(log), requestAuthorization_(std::move(requestAuthorization))
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    auto* card = new AlertsCard(12, 0);
    auto* row = new QHBoxLayout;
    test_ = new HalvoraButton(tr("Send Test Notification"));
    export_ = new HalvoraButton(tr("Export Alert Log…"));
    connect(test_, &QAbstractButton::clicked, this, &AlertTestSection::sendTest);
    connect(export_, &QAbstractButton::clicked, this, [this] { log_.exportCSV(this); });
    row->addWidget(test_);
    row->addStretch(1);
    row->addWidget(export_);
    card->content()->addLayout(row);
    v->addWidget(card);
    auto* f = footer(tr("Every alert is also kept in Timeline ▸ Noticed for 90 days."));
    f->setContentsMargins(12, 0, 12, 0);
    v->addWidget(f);
    connect(&log_, &AlertLogStore::entriesChanged, this, &AlertTestSection::refresh);
    refresh();
}

void AlertTestSection::sendTest()
{
    if (sent_) return;
    if (requestAuthorization_) requestAuthorization_();
    notifier_.sendTest();
    sent_ = true;
    refresh();
    QTimer::singleShot(3000, this, [this] {
        sent_ = false;
        refresh();
    });
}

void AlertTestSection::refresh()
{
    test_->setText(sent_ ? tr("Sent") : tr("Send Test Notification"));
    test_->setEnabled(!sent_);
    test_->updateGeometry();
    export_->setEnabled(!log_.entries().empty());
}

// --- Alert When -----------------------------------------------------------------------------------

AlertWhenSheet::AlertWhenSheet(AlertWhenTarget target, ProcessMonitor& monitor, AlertNotifier* notifier, QWidget* parent)
    : QDialog(parent), target_(std::move(target)), monitor_(monitor), notifier_(notifier), metric_(target_.metric),
      layout_(new QVBoxLayout(this))
{
    setWindowTitle(tr("Alert When…"));
    setFixedWidth(420);
    layout_->setContentsMargins(16, 16, 16, 16);
    layout_->setSpacing(10);
    loadExistingRule();
    // A tick or a rule change updates the two rows that follow them; the
    // form is built again only when the metric changes, never under an open
    // picker.
    refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, [this] { refreshNow(); });
    connect(&monitor_, &ProcessMonitor::alertRulesChanged, this, &AlertWhenSheet::refreshRemove);
    rebuild();
}

void AlertWhenSheet::refreshNow()
{
    if (now_) now_->setText(currentValueText());
}

void AlertWhenSheet::refreshRemove()
{
    if (remove_) remove_->setVisible(existingRule().has_value());
}

std::optional<AppAlertRule> AlertWhenSheet::existingRule() const
{
    for (const auto& rule : monitor_.alertRules().appRulesFor(target_.app))
        if (rule.metric == metric_) return rule;
    return std::nullopt;
}

void AlertWhenSheet::loadExistingRule()
{
    const auto rule = existingRule();
    if (!rule) return;
    if (rule->metric == AppAlertRule::Metric::cpu) cpu_ = rule->threshold;
    else memory_ = rule->threshold;
    duration_ = rule->durationSeconds;
}

QString AlertWhenSheet::currentValueText() const
{
    const QString wanted = q(target_.app);
    std::optional<ProcessRow> row;
    for (const auto& group : monitor_.grouping().groups)
        if (q(group.name).compare(wanted, Qt::CaseInsensitive) == 0) {
            row = group.combinedRow();
            break;
        }
    if (!row)
        for (const auto& r : monitor_.grouping().ungrouped)
            if (q(r.sample.name).compare(wanted, Qt::CaseInsensitive) == 0) {
                row = r;
                break;
            }
    if (!row) return tr("Not running");
    if (metric_ == AppAlertRule::Metric::memory) return q(ZentrolFormat::bytes(row->memoryBytes()));
    return q(ZentrolFormat::cpuPercent(row->cpuPercent)) + "%";
}

void AlertWhenSheet::setMetric(AppAlertRule::Metric metric)
{
    if (metric == metric_) return;
    metric_ = metric;
    loadExistingRule();
    rebuild();
}

void AlertWhenSheet::setCPU(double cpu) { cpu_ = cpu; }

void AlertWhenSheet::save()
{
    AlertRuleSet rules = monitor_.alertRules();
    rules.setAppRule({target_.app, metric_, metric_ == AppAlertRule::Metric::cpu ? cpu_ : memory_, duration_, true});
    monitor_.setAlertRules(std::move(rules));
    if (notifier_) notifier_->requestAuthorization();
    accept();
}

void AlertWhenSheet::removeAlert()
{
    AlertRuleSet rules = monitor_.alertRules();
    rules.removeAppRule(AppAlertRule{target_.app, metric_, 0, 0, true}.id());
    monitor_.setAlertRules(std::move(rules));
    reject();
}

void AlertWhenSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AlertsColors::of(this).background);
}

void AlertWhenSheet::rebuild()
{
    clearLayout(layout_);
    layout_->addWidget(alertsLabel(tr("Alert when %1…").arg(q(target_.app)), Style::headline, AlertsTone::text));
    auto* card = new AlertsCard(12, 10);

    const QString metricName = metric_ == AppAlertRule::Metric::cpu ? QStringLiteral("cpu") : QStringLiteral("memory");
    auto* when = new SoftSegmented(metricName, {"cpu", "memory"},
                                   [](const QString& o) { return o == "cpu" ? tr("CPU") : tr("Memory"); });
    connect(when, &SoftSegmented::selectionWritten, this, [this](const QString& value) {
        QTimer::singleShot(0, this, [this, value] {
            setMetric(value == "cpu" ? AppAlertRule::Metric::cpu : AppAlertRule::Metric::memory);
        });
    });
    card->content()->addLayout(formRow(tr("When"), when));

    if (metric_ == AppAlertRule::Metric::cpu) {
        auto* box = new QWidget;
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto* field = new NumberField(QLocale().toString(cpu_, 'f', 0));
        field->setAccessibleName(tr("CPU"));
        field->setAlignment(Qt::AlignRight);
        field->setFixedWidth(64);
        field->setValidator(new QDoubleValidator(0, 1e9, 0, field));
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) {
            bool ok = false;
            const double value = QLocale().toDouble(text, &ok);
            if (ok) cpu_ = value;
        });
        auto step = [this, field](double by) {
            cpu_ = std::clamp(cpu_ + by, 5.0, 6400.0);
            field->setText(QLocale().toString(cpu_, 'f', 0));
        };
        auto* minus = new HalvoraButton(QStringLiteral("−"));
        auto* plus = new HalvoraButton(QStringLiteral("+"));
        minus->setAccessibleName(tr("Decrease CPU"));
        plus->setAccessibleName(tr("Increase CPU"));
        connect(minus, &QAbstractButton::clicked, this, [step] { step(-25); });
        connect(plus, &QAbstractButton::clicked, this, [step] { step(25); });
        h->addWidget(field);
        h->addWidget(minus);
        h->addWidget(plus);
        h->addWidget(alertsLabel(QStringLiteral("%"), Style::callout, AlertsTone::text));
        card->content()->addLayout(formRow(tr("Is above"), box));
    } else {
        const auto options = alertOptions({536870912.0, 1073741824.0, 2147483648.0, 4294967296.0, 8589934592.0,
                                           17179869184.0, 34359738368.0},
                                          memory_);
        QStringList titles;
        for (double v : options) titles << q(ZentrolFormat::bytes(static_cast<uint64_t>(v)));
        auto* picker = new ChoiceButton(titles, indexOf(options, memory_), 150);
        connect(picker, &ChoiceButton::chosen, this, [this, options](int i) { memory_ = options[i]; });
        card->content()->addLayout(formRow(tr("Is above"), picker));
    }
    const auto durations = alertOptions({30, 60, 120, 300, 600, 1800}, duration_);
    QStringList durationTitles;
    for (double v : durations) durationTitles << q(ZentrolFormat::duration(v));
    auto* durationPicker = new ChoiceButton(durationTitles, indexOf(durations, duration_), 150);
    connect(durationPicker, &ChoiceButton::chosen, this, [this, durations](int i) { duration_ = durations[i]; });
    card->content()->addLayout(formRow(tr("For at least"), durationPicker));
    now_ = alertsLabel(currentValueText(), Style::callout, AlertsTone::secondary);
    card->content()->addLayout(formRow(tr("Now"), now_));
    layout_->addWidget(card);
    auto* note = footer(tr("Counts all of its processes. Keeps working after the app restarts."));
    note->setContentsMargins(12, 0, 12, 0);
    layout_->addWidget(note);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    remove_ = new HalvoraButton(tr("Remove Alert"), HalvoraButton::Kind::destructive);
    connect(remove_, &QAbstractButton::clicked, this, &AlertWhenSheet::removeAlert);
    buttons->addWidget(remove_);
    refreshRemove();
    buttons->addStretch(1);
    auto* cancel = new HalvoraButton(tr("Cancel"));
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    auto* saveButton = new HalvoraButton(tr("Save"), HalvoraButton::Kind::prominent);
    saveButton->setShortcut(QKeySequence(Qt::Key_Return));
    connect(saveButton, &QAbstractButton::clicked, this, &AlertWhenSheet::save);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    layout_->addLayout(buttons);
}

}  // namespace zentrol
