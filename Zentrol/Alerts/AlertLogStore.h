#pragma once

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Zentrol/Live/ProcessInsights.h"
#include "core/alerts/AlertLog.h"
#include "core/common/Clock.h"

class QWidget;

namespace zentrol {

class SerialQueue;
class SettingsStore;

// The log of every alert that fired, kept 90 days in "alerts.jsonl" in the
// application-support folder, with the count of alerts the user has not yet
// seen. Reads the file once (repairing and pruning it), then appends a line
// per alert; file work runs on its own serial queue. One per process (the
// app builds it); GUI thread only.
class AlertLogStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* seenUntilKey = "zentrol.alertLog.seenUntil";

    // `path` absent keeps the log in memory only.
    AlertLogStore(SettingsStore& settings, std::optional<std::string> path, const Clock& clock,
                  QObject* parent = nullptr);
    ~AlertLogStore() override;

    static std::string defaultPath();

    const std::vector<AlertLogEntry>& entries() const { return entries_; }
    int64_t unseenCount() const { return unseenCount_; }
    bool isLoaded() const { return loaded_; }
    const std::optional<std::string>& path() const { return path_; }

    void append(const AlertFiring& firing, Date date);
    void markSeen();
    void clear();

    // The export's text: a byte-order mark and the CSV of the log.
    std::string csvText() const;
    // "Zentrol Alerts 2024-06-03 at 14.05.09.csv" in the given zone.
    static std::string suggestedFileName(Date date, std::string_view timeZoneID);
    // Asks for a file and writes the CSV there; a cancelled dialog or a
    // failed write does nothing.
    void exportCSV(QWidget* parent);

    // Blocks until the queued file work is done (tests, quitting).
    void waitForFileWork();

signals:
    void entriesChanged();
    void unseenCountChanged();

private:
    void loaded(std::vector<AlertLogEntry> fromFile);
    void setUnseen(int64_t count);

    SettingsStore& settings_;
    std::optional<std::string> path_;
    const Clock& clock_;
    std::unique_ptr<SerialQueue> queue_;
    std::vector<AlertLogEntry> entries_;
    int64_t unseenCount_ = 0;
    bool loaded_ = false;
};

// Where the monitor's alerts go: every firing into the log, the ones within
// the tick's limit to the notifier.
class AlertNotifier;
class AlertRouting final : public AlertDelivery {
public:
    AlertRouting(AlertLogStore& log, AlertNotifier* notifier) : log_(log), notifier_(notifier) {}
    void log(const AlertFiring& firing, Date date) override { log_.append(firing, date); }
    void notify(const AlertFiring& firing) override;

private:
    AlertLogStore& log_;
    AlertNotifier* notifier_;
};

}  // namespace zentrol
