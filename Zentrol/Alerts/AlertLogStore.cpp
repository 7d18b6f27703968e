#include "Zentrol/Alerts/AlertLogStore.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMetaObject>
#include <QPointer>

#include "Zentrol/Alerts/AlertNotifier.h"
#include "Zentrol/Live/StoredDataNotices.h"
#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"
#include "core/common/ZonedCalendar.h"
#include "core/history/TimelineCSV.h"
#include "services/AlertLogFile.h"
#include "services/SerialQueue.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

// The bundle identifier and ".alertlog".
std::string queueLabel()
{
    std::string label;
    label.reserve(64);
    label.append(ZentrolPaths::appBundleID);
    label.append(".alertlog");
    return label;
}

}  // namespace

AlertLogStore::AlertLogStore(SettingsStore& settings, std::optional<std::string> path, const Clock& clock,
                             QObject* parent)
    : QObject(parent),
      settings_(settings),
      path_(std::move(path)),
      clock_(clock),
      queue_(std::make_unique<SerialQueue>(queueLabel()))
{
    if (!path_) {
        loaded_ = true;
        return;
    }
    const std::string file = *path_;
    const Date now = clock_.now();
    QPointer<AlertLogStore> self(this);
    queue_->async([self, file, now] {
        auto result = AlertLogFile::load(file, now);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, entries = std::move(result.entries), damage = std::move(result.damage)]() mutable {
                if (damage)
                    StoredDataNotices::shared().post(QStringLiteral("alerts.jsonl"), QString::fromStdString(*damage));
                if (self) self->loaded(std::move(entries));
            },
            Qt::QueuedConnection);
    });
}

AlertLogStore::~AlertLogStore() { queue_.reset(); }

std::string AlertLogStore::defaultPath() { return ZentrolPaths::supportFile("alerts.jsonl"); }

void AlertLogStore::loaded(std::vector<AlertLogEntry> fromFile)
{
    if (loaded_) return;
    loaded_ = true;
    // Alerts appended before the file was read are already written after its
    // lines; they follow the loaded ones here too.
    fromFile.insert(fromFile.end(), entries_.begin(), entries_.end());
    if (fromFile != entries_) {
        entries_ = std::move(fromFile);
        emit entriesChanged();
    }
    const double seenUntil = settings_.doubleValue(seenUntilKey);
    int64_t unseen = 0;
    for (const auto& entry : entries_)
        if (entry.date.timeIntervalSince1970() > seenUntil) ++unseen;
    setUnseen(unseen);
}

void AlertLogStore::setUnseen(int64_t count)
{
    if (count == unseenCount_) return;
    unseenCount_ = count;
    emit unseenCountChanged();
}

void AlertLogStore::append(const AlertFiring& firing, Date date)
{
    AlertLogEntry entry = AlertLogEntry::fromFiring(firing, date);
    auto line = AlertLog::encodeLine(entry);
    entries_.push_back(std::move(entry));
    emit entriesChanged();
    setUnseen(unseenCount_ + 1);
    if (path_ && line) queue_->async([file = *path_, line = std::move(*line)] { AlertLogFile::appendLine(file, line); });
}

void AlertLogStore::markSeen()
{
    if (unseenCount_ <= 0) return;
    const Date newest = entries_.empty() ? clock_.now() : entries_.back().date;
    settings_.setDouble(seenUntilKey, newest.timeIntervalSince1970());
    setUnseen(0);
}

void AlertLogStore::clear()
{
    if (!entries_.empty()) {
        entries_.clear();
        emit entriesChanged();
    }
    setUnseen(0);
    // With what was set aside of logs it could not read.
    if (path_)
        queue_->async([file = *path_] {
            AlertLogFile::remove(file);
            AtomicFile::removeAsideCopies(file);
        });
}

std::string AlertLogStore::csvText() const { return "\xEF\xBB\xBF" + AlertLog::csv(entries_); }

std::string AlertLogStore::suggestedFileName(Date date, std::string_view timeZoneID)
{
    std::string name = TimelineCSV::folderName(date, timeZoneID);
    const std::string history = "Zentrol History";
    if (name.starts_with(history)) name.replace(0, history.size(), "Zentrol Alerts");
    return name + ".csv";
}

void AlertLogStore::exportCSV(QWidget* parent)
{
    const std::string text = csvText();
    const auto name = suggestedFileName(clock_.now(), ZonedCalendar::currentTimeZoneID());
    const QString chosen = QFileDialog::getSaveFileName(parent, tr("Export Alert Log"), QString::fromStdString(name),
                                                        tr("CSV files (*.csv)"));
    if (chosen.isEmpty()) return;
    (void)AtomicFile::write(chosen.toStdString(), text);
}

void AlertLogStore::waitForFileWork() { queue_->drain(); }

void AlertRouting::notify(const AlertFiring& firing)
{
    if (notifier_) notifier_->post(firing);
}

}  // namespace zentrol
