#pragma once

#include <QAction>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "core/common/Date.h"
#include "core/history/TimelineZoom.h"


namespace zentrol {

class HalvoraButton;
class HalvoraLabel;

class TimelineModel;
class TimelineRecorder;
class TimelineStore;

// Writes the history of the last zoom's length into a new folder of three CSV
// files. Reading and writing run on the recorder's queue, so an export never
// blocks the window nor interleaves with recording; one runs at a time.
class HistoryExporter : public QObject {
    Q_OBJECT
public:
    static HistoryExporter& shared();
    explicit HistoryExporter(QObject* parent = nullptr);

    bool isExporting() const { return isExporting_; }
    const std::optional<QString>& lastError() const { return lastError_; }

    // Asks for a destination folder, then exports into it.
    void exportHistory(TimelineModel& timeline, QWidget* parent = nullptr);
    // Starts writing into a new folder inside `folder`; the period ends now.
    void start(TimelineRecorder& recorder, TimelineZoom zoom, Date now, const QString& folder);
    // On the recorder's queue: an error sentence, or nothing when all three
    // files are written.
    static std::optional<std::string> writeFiles(const TimelineStore& store, Date lower, Date upper,
                                                 const std::string& folder);
    void finish(std::optional<std::string> error, const QString& folder);

    // How a finished export is shown; opens the folder unless replaced.
    void setRevealer(std::function<void(const QString&)> reveal) { reveal_ = std::move(reveal); }
    static QString panelMessage(TimelineZoom zoom);

signals:
    void exportingChanged();
    void lastErrorChanged();

private:
    bool isExporting_ = false;
    std::optional<QString> lastError_;
    std::function<void(const QString&)> reveal_;
};

// "Export History as CSV…", disabled without a recorder, with recording off
// or while an export runs.
class HistoryExportMenuAction : public QAction {
    Q_OBJECT
public:
    HistoryExportMenuAction(TimelineModel& timeline, QObject* parent = nullptr);

private:
    void refresh();
    TimelineModel& timeline_;
};

// The settings row: "Export" with the period (or the last error) beneath, a
// busy mark while exporting and "Export as CSV…". Stays enabled with
// recording off, so the existing history can still be exported.
class HistoryExportButton : public QWidget {
    Q_OBJECT
public:
    HistoryExportButton(TimelineModel& timeline, QWidget* parent = nullptr);
    QString detailText() const;
    HalvoraButton* button() const { return button_; }

private:
    void refresh();
    TimelineModel& timeline_;
    HalvoraLabel* detail_ = nullptr;
    HalvoraLabel* busy_ = nullptr;
    HalvoraButton* button_ = nullptr;
};

}  // namespace zentrol
