#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

#include "Zentrol/Inspector/InspectorActions.h"
#include "Zentrol/Inspector/InspectorTexts.h"
#include "Zentrol/Inspector/ProcessDetailLoader.h"
#include "core/process/EndedProcess.h"

class QScrollArea;

namespace zentrol {

class AwakeDemand;
class ProcessMonitor;
class ZentrolNavigation;

// The inspector's pane for one process: header, activity, identity,
// signature, children, ports and open files, and the actions on it. One
// view per process (pid and start time); the same process only takes its
// newer row and whether it has ended.
class ProcessDetailView : public QWidget {
    Q_OBJECT
public:
    ProcessDetailView(ProcessMonitor& monitor, ZentrolNavigation& navigation, std::function<void(int32_t)> onSelect,
                      ProcessDetailLoader::Readers readers = ProcessDetailLoader::liveReaders(),
                      QWidget* parent = nullptr);

    void setProcess(const ProcessRow& row, std::optional<EndedProcess> ended);
    const ProcessRow& row() const { return row_; }
    bool isEnded() const { return ended_.has_value(); }
    ProcessDetailLoader& loader() const { return *loader_; }
    SignalConfirmation& confirmation() const { return *confirmation_; }

    // The record Copy and CSV take away, from what is on screen now.
    InspectorReport makeReport() const;
    void copyReport();
    void saveReportCSV();
    bool copied() const { return copied_; }
    // Files a request from the row the user sees.
    void requestSignal(PendingSignal::Kind kind);
    void revealExecutable();
    void setShowFiles(bool show);
    void showInfoPlist();
    InfoPlistSheet* infoPlistSheet() const { return sheet_; }

    // What is shown, for tests: the titles of the visible sections in order,
    // and a section by title.
    QStringList sectionTitles() const;
    QWidget* section(const QString& title) const;
    std::vector<InspectorTexts::AncestorLink> ancestorLinks() const;
    QString startedText() const;

signals:
    void contentChanged();

private:
    struct Slot {
        QWidget* host = nullptr;
        QString key;
    };
    void rebuild();
    // Replaces the slot's content when its key changed.
    void place(const QString& name, const QString& key, const std::function<QWidget*()>& build);
    QWidget* buildHeader();
    QWidget* buildBanner();
    QWidget* buildCharts();
    QWidget* buildMemoryPeak();
    QWidget* buildIdentity();
    QWidget* buildSignature();
    QWidget* buildListening();
    QWidget* buildNetwork();
    QWidget* buildOpenFiles();
    QWidget* buildActions();
    std::optional<uint64_t> currentMemory() const;
    Date now() const;

    ProcessMonitor& monitor_;
    ZentrolNavigation& navigation_;
    std::function<void(int32_t)> onSelect_;
    ProcessRow row_;
    std::optional<EndedProcess> ended_;
    // The Parents shown: read from the rows while the process runs, kept
    // once it has ended; the ended record's when it was never shown live.
    std::vector<InspectorTexts::AncestorLink> links_;
    bool shownLive_ = false;
    AwakeDemand* awakeDemand_ = nullptr;
    ProcessDetailLoader* loader_;
    SignalConfirmation* confirmation_;
    QScrollArea* scroll_;
    QWidget* sections_;
    std::map<QString, Slot> slots_;
    bool copied_ = false;
    QPointer<InfoPlistSheet> sheet_;
};

}  // namespace zentrol
