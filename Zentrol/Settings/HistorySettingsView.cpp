#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>

#include <filesystem>

#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "Zentrol/Timeline/HistoryExporter.h"
#include "Zentrol/Timeline/TimelineDrawing.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"
#include "Zentrol/Views/ViewReaders.h"
#include "core/history/TimelinePolicy.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraToggle.h"

namespace zentrol {

namespace {

QString retentionLabel(TimelineRetention retention)
{
    switch (retention) {
    case TimelineRetention::day: return QStringLiteral("24 hours");
    case TimelineRetention::week: return QStringLiteral("7 days");
    case TimelineRetention::month: return QStringLiteral("30 days");
    case TimelineRetention::quarter: return QStringLiteral("90 days");
    }
    return {};
}

}  // namespace

HistorySettingsView::HistorySettingsView(SettingsContext& context, QWidget* parent)
    : SettingsForm(parent), context_(context)
{
    TimelineModel& timeline = context_.timeline;
    auto* section = addSection();
    record_ = new HalvoraToggle(QStringLiteral("Record history (\u201cWhat slowed my Mac?\u201d)"));
    connect(record_, &QAbstractButton::clicked, &timeline, &TimelineModel::setEnabled);
    section->addRow(record_);

    retention_ = new SettingsPicker;
    for (TimelineRetention r : allTimelineRetentions) retention_->addChoice(retentionLabel(r), days(r));
    connect(retention_, &SettingsPicker::chosen, &timeline, [&timeline](const QVariant& v) {
        if (auto retention = timelineRetentionFromRaw(v.toInt())) timeline.setRetention(*retention);
    });
    section->addRow(QStringLiteral("Keep history for"), retention_);

    onDisk_ = settingsBodyText({});
    section->addRow(QStringLiteral("On disk"), onDisk_);
    since_ = settingsBodyText({});
    sinceRow_ = section->addRow(QStringLiteral("Since"), since_);

    section->addRow(new HistoryExportButton(timeline));

    auto* clear = new HalvoraButton(QStringLiteral("Clear History\u2026"), HalvoraButton::Kind::destructive);
    connect(clear, &QAbstractButton::clicked, this, &HistorySettingsView::confirmClear);
    auto* clearRow = new QWidget;
    auto* line = new QHBoxLayout(clearRow);
    line->setContentsMargins(0, 4, 0, 4);
    line->addWidget(clear);
    line->addStretch(1);
    section->addRow(clearRow);
    section->setFooter(
        QStringLiteral("Stored only on this Mac. Names and numbers only \u2014 no paths or command lines."),
        QStringLiteral("System figures every 5 s and the busiest apps each minute, in ~/.local/share/Zentrol. After "
                       "a day, data is averaged into 1-minute points, and after 30 days into 15-minute points. The "
                       "file is capped at 24 MB."));

    connect(&timeline, &TimelineModel::enabledChanged, this, &HistorySettingsView::syncSettings);
    connect(&timeline, &TimelineModel::retentionChanged, this, &HistorySettingsView::syncSettings);
    connect(&timeline, &TimelineModel::summaryChanged, this, &HistorySettingsView::syncSummary);
    // The file grows with each recorded sample, and starts again after a
    // clear: what the pane says follows it while on screen.
    refreshOnScreen(this, &context_.monitor, &ProcessMonitor::tickApplied, [this] { context_.timeline.refreshFile(); });
    syncSettings();
    syncSummary();
    timeline.reload();
}

void HistorySettingsView::showEvent(QShowEvent* event)
{
    SettingsForm::showEvent(event);
    // "On disk" and "Since" describe the history as it is now.
    context_.timeline.reload();
}

void HistorySettingsView::syncSettings()
{
    const TimelineModel& timeline = context_.timeline;
    const QSignalBlocker block(record_);
    record_->setChecked(timeline.isEnabled());
    retention_->showValue(days(timeline.retention()));
    // Switched off, the picker keeps its value but can't be changed.
    retention_->setEnabled(timeline.isEnabled());
}

void HistorySettingsView::syncSummary()
{
    const TimelineModel& timeline = context_.timeline;
    onDisk_->setText(QLocale().formattedDataSize(timeline.fileBytes(), 1, QLocale::DataSizeSIFormat));
    const auto earliest = timeline.earliest();
    sinceRow_->setVisible(earliest.has_value());
    since_->setText(earliest ? TimelineDrawing::abbreviatedDate(*earliest) + QStringLiteral(", ") + TimelineDrawing::shortTime(*earliest) : QString());
    updateGeometry();
}

QString HistorySettingsView::onDiskText() const { return onDisk_->text(); }

std::optional<QString> HistorySettingsView::sinceText() const
{
    if (sinceRow_->isHidden()) return std::nullopt;
    return since_->text();
}

bool HistorySettingsView::hasAlertLogEntries() const
{
    return context_.alertLog && !context_.alertLog->entries().empty();
}

std::vector<std::string> HistorySettingsView::setAsideCopies(bool history, bool alertLog) const
{
    std::vector<std::string> copies;
    const auto add = [&copies](const std::optional<std::string>& file) {
        if (!file) return;
        std::error_code error;
        for (std::string& copy : AtomicFile::asideCopies(*file))
            if (!std::filesystem::is_directory(std::filesystem::symlink_status(copy, error)))  // folders stay
                copies.push_back(std::move(copy));
    };
    if (history && context_.timeline.historyRecorder()) add(context_.timeline.historyRecorder()->filePath());
    if (alertLog && context_.alertLog) add(context_.alertLog->path());
    return copies;
}

QString HistorySettingsView::clearQuestion() const
{
    QString text = QStringLiteral("The timeline starts again from now.");
    const auto copies = setAsideCopies(true, true);
    if (!copies.empty()) {
        QStringList names;
        for (const std::string& copy : copies)
            names << QStringLiteral("\u201c%1\u201d").arg(QString::fromStdString(copy.substr(copy.rfind('/') + 1)));
        text += QStringLiteral(" The copies Zentrol kept of a history or alert log it couldn\u2019t read go with what "
                               "you clear: %1.")
                    .arg(names.join(QStringLiteral(", ")));
    }
    return text + QStringLiteral(" This can't be undone.");
}

void HistorySettingsView::clearHistory()
{
    // The recorder erases the store and its file on its own queue, after any
    // sample still queued; the model empties its summary when it is done.
    context_.timeline.eraseHistory();
}

void HistorySettingsView::clearHistoryAndAlertLog()
{
    clearHistory();
    // The store empties its entries and unseen count at once and deletes
    // the file on its own queue, after any append still queued there.
    if (context_.alertLog) context_.alertLog->clear();
}

void HistorySettingsView::confirmClear()
{
    QStringList buttons{QStringLiteral("Clear History")};
    // Offered too when only what was kept of an earlier alert log is left.
    if (hasAlertLogEntries() || !setAsideCopies(false, true).empty())
        buttons << QStringLiteral("Clear History and Alert Log");
    buttons << QStringLiteral("Cancel");
    int chosen = -1;
    if (answer) {
        chosen = answer(buttons);
    } else {
        // Cancel first, the kit's alert reads right to left; with two ways to
        // clear, Return takes neither.
        std::vector<ConfirmationAlert::Button> choices;
        for (int i = static_cast<int>(buttons.size()) - 1; i >= 0; --i)
            choices.push_back({buttons[i], buttons[i] != QLatin1String("Cancel"), [&chosen, i] { chosen = i; }});
        ConfirmationAlert dialog(QStringLiteral("Clear all recorded history?"), clearQuestion(),
                                 std::move(choices), this,
                                 buttons.size() > 2 ? ConfirmationAlert::ReturnKey::lastSafe
                                                    : ConfirmationAlert::ReturnKey::last);
        dialog.exec();
    }
    if (chosen < 0 || chosen >= buttons.size()) return;
    if (buttons[chosen] == QLatin1String("Clear History")) clearHistory();
    else if (buttons[chosen] == QLatin1String("Clear History and Alert Log")) clearHistoryAndAlertLog();
}

}  // namespace zentrol
