#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "Zentrol/Timeline/TimelineModel.h"
#include "core/common/ZentrolPaths.h"
#include "core/history/TimelineCodec.h"
#include "core/history/TimelinePolicy.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraToggle.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

namespace fs = std::filesystem;

QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

TimelineRetention storedRetention(const SettingsStore& settings)
{
    return timelineRetentionFromRaw(settings.integerValue(HistorySettingsView::retentionKey))
        .value_or(TimelineRetention::week);
}

}  // namespace

HistorySettingsView::HistorySettingsView(SettingsContext& context, QWidget* parent)
    : SettingsForm(parent), context_(context)
{
    TimelineModel& timeline = context_.timeline;
    SettingsStore& settings = context_.settings;
    auto* section = addSection();
    auto* record = new HalvoraToggle(QStringLiteral("Record history (\u201cWhat slowed my Mac?\u201d)"));
    record->setChecked(timeline.isEnabled());
    connect(record, &QAbstractButton::clicked, &timeline, &TimelineModel::setEnabled);
    section->addRow(record);

    retention_ = new SettingsPicker;
    for (TimelineRetention r : allTimelineRetentions) retention_->addChoice(q(label(r)), days(r));
    retention_->showValue(days(storedRetention(settings)));
    connect(retention_, &SettingsPicker::chosen, this,
            [&settings](const QVariant& v) { (void)settings.setInteger(retentionKey, v.toInt()); });
    section->addRow(QStringLiteral("Keep history for"), retention_);
    const auto syncEnabled = [this, record, &timeline] {
        const QSignalBlocker b(record);
        record->setChecked(timeline.isEnabled());
        retention_->setEnabled(timeline.isEnabled());
    };
    connect(&timeline, &TimelineModel::enabledChanged, this, syncEnabled);
    syncEnabled();

    onDisk_ = settingsBodyText({});
    section->addRow(QStringLiteral("On disk"), onDisk_);
    since_ = settingsBodyText({});
    sinceRow_ = section->addRow(QStringLiteral("Since"), since_);

    auto* clear = new HalvoraButton(QStringLiteral("Clear History\u2026"));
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
    reload();
}

std::string HistorySettingsView::timelinePath() const
{
    return ZentrolPaths::join(context_.applicationSupport, "timeline.zntl");
}

std::string HistorySettingsView::alertLogPath() const
{
    return ZentrolPaths::join(context_.applicationSupport, "alerts.jsonl");
}

bool HistorySettingsView::hasAlertLogEntries() const
{
    if (context_.alertLog) return !context_.alertLog->entries().empty();
    std::error_code ec;
    return fs::file_size(alertLogPath(), ec) > 0 && !ec;
}

void HistorySettingsView::reload()
{
    std::error_code ec;
    const auto bytes = fs::file_size(timelinePath(), ec);
    const qint64 size = ec ? 0 : static_cast<qint64>(bytes);
    onDisk_->setText(QLocale().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat));
    std::optional<Date> earliest;
    if (size > 0) {
        QFile file(QString::fromStdString(timelinePath()));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray data = file.readAll();
            const auto decoded = TimelineCodec::decode(std::string_view(data.constData(), data.size()));
            for (const auto& sample : decoded.samples)
                if (!earliest || sample.date < *earliest) earliest = sample.date;
        }
    }
    sinceRow_->setVisible(earliest.has_value());
    if (earliest) {
        const QDateTime at =
            QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(earliest->timeIntervalSince1970() * 1000));
        since_->setText(QLocale().toString(at.date(), QStringLiteral("d MMM yyyy")) + QStringLiteral(", ") +
                        QLocale().toString(at.time(), QLocale::ShortFormat));
    }
}

void HistorySettingsView::clearHistory()
{
    context_.timeline.setReplayDate(std::nullopt);
    std::error_code ec;
    fs::remove(timelinePath(), ec);
    context_.timeline.reloadSeries();
    reload();
}

void HistorySettingsView::clearHistoryAndAlertLog()
{
    clearHistory();
    // The store empties its entries and unseen count at once and deletes
    // the file on its own queue, after any append still queued there.
    if (context_.alertLog) {
        context_.alertLog->clear();
        return;
    }
    std::error_code ec;
    fs::remove(alertLogPath(), ec);
}

void HistorySettingsView::confirmClear()
{
    QStringList buttons{QStringLiteral("Clear History")};
    if (hasAlertLogEntries()) buttons << QStringLiteral("Clear History and Alert Log");
    buttons << QStringLiteral("Cancel");
    int chosen = -1;
    if (answer) {
        chosen = answer(buttons);
    } else {
        QMessageBox dialog(this);
        dialog.setIcon(QMessageBox::Warning);
        dialog.setText(QStringLiteral("Clear all recorded history?"));
        dialog.setInformativeText(QStringLiteral("The timeline starts again from now. This can't be undone."));
        std::vector<QPushButton*> pushed;
        for (const QString& title : buttons)
            pushed.push_back(dialog.addButton(title, title == QLatin1String("Cancel") ? QMessageBox::RejectRole
                                                                                     : QMessageBox::DestructiveRole));
        dialog.setEscapeButton(pushed.back());
        dialog.exec();
        for (size_t i = 0; i < pushed.size(); ++i)
            if (dialog.clickedButton() == pushed[i]) chosen = static_cast<int>(i);
    }
    if (chosen < 0 || chosen >= buttons.size()) return;
    if (buttons[chosen] == QLatin1String("Clear History")) clearHistory();
    else if (buttons[chosen] == QLatin1String("Clear History and Alert Log")) clearHistoryAndAlertLog();
}

}  // namespace zentrol
