#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/commands/PaletteResult.h"
#include "core/common/Date.h"
#include "core/common/Expected.h"
#include "core/process/ProcessSignal.h"
#include "core/process/ProcessFilterQuery.h"

class QScrollArea;
class QLabel;

namespace zentrol {

class ProcessMonitor;
class ZentrolNavigation;

// A process action picked in the palette, waiting for the user's yes. It
// carries the start time of the row the palette listed: the action is sent
// only to that very process.
struct PalettePendingSignal {
    enum class Kind { quit, forceQuit, suspend, resume, signal };
    int32_t pid = 0;
    std::string name;
    Kind kind = Kind::quit;
    std::optional<ProcessSignal> signal;  // for Kind::signal
    std::optional<Date> startTime;

    // "Quit “node”?", "Send Hangup to “node”?"
    QString question() const;
    // "Quit", "Force Quit", "Suspend", "Resume", "Send HUP"
    QString confirmTitle() const;
};

// The command palette: one line of text, at most twelve matching actions,
// Return runs the highlighted one. Go, port and inspect actions change the
// navigation and close the palette; process actions ask first, in the
// palette, and a failure stays on screen until the user dismisses it.
class CommandPaletteView : public QWidget {
    Q_OBJECT
public:
    static constexpr int paletteWidth = 560;
    static constexpr int listMaxHeight = 340;
    static constexpr int rowHeight = 32;
    static constexpr size_t resultLimit = 12;

    using FactsSource = std::function<ProcessFilterFacts(const ProcessFilterQuery&, const ProcessMonitor&)>;
    // Sends a signal to a process after checking its identity; a failure
    // carries the sentence to show. The default signals through a pidfd.
    using Sender = std::function<Expected<void, std::string>(const PalettePendingSignal&)>;

    CommandPaletteView(ProcessMonitor& monitor, ZentrolNavigation& navigation, std::function<void()> openSettings,
                       const QString& query = {}, QWidget* parent = nullptr);

    void setFactsSource(FactsSource source) { facts_ = std::move(source); }
    void setSender(Sender sender) { sender_ = std::move(sender); }

    QLineEdit* field() const { return field_; }
    QString query() const { return field_->text(); }
    void setQuery(const QString& query);
    const std::vector<PaletteResult>& results() const { return results_; }
    int highlighted() const { return highlighted_; }
    const std::optional<PalettePendingSignal>& pendingSignal() const { return pending_; }
    const std::optional<QString>& errorMessage() const { return error_; }

    // Return: acts on the highlighted result; nothing when none is highlighted.
    void runHighlighted();
    void moveHighlight(int delta);
    // Clicking a row highlights and runs it.
    void clickRow(int index);
    // The confirmation's two answers, and dismissing a failure.
    void confirmPending();
    void cancelPending();
    void dismissError();
    // Empties the query and closes the palette.
    void close();
    // Recomputes the results from the query and the monitor's rows.
    void reload();

    // Where row `index` is drawn, in this widget's coordinates.
    QRect rowRect(int index) const;
    // The pending action prepared from a result, with the start time of the row shown.
    std::optional<PalettePendingSignal> pendingFor(const PaletteAction& action) const;
    static Expected<void, std::string> send(const PalettePendingSignal& pending, ProcessMonitor& monitor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void layoutContents();
    void showConfirmation();

    ProcessMonitor& monitor_;
    ZentrolNavigation& navigation_;
    std::function<void()> openSettings_;
    FactsSource facts_;
    Sender sender_;
    QLineEdit* field_;
    QScrollArea* scroll_;
    QWidget* list_;
    QWidget* confirmation_;
    QLabel* question_;
    QLabel* detail_;
    QWidget* confirmButton_;
    QWidget* cancelButton_;
    QWidget* okButton_;
    std::vector<PaletteResult> results_;
    int highlighted_ = 0;
    std::optional<PalettePendingSignal> pending_;
    std::optional<QString> error_;
    // Start times of the rows the current results were made from.
    std::unordered_map<int32_t, std::optional<Date>> shownStarts_;
};

// The dimmed layer over the whole main window that holds the palette near
// its top; a click on the dimmed part closes the palette.
class PaletteOverlay : public QWidget {
    Q_OBJECT
public:
    PaletteOverlay(CommandPaletteView* palette, ZentrolNavigation& navigation, QWidget* window);
    CommandPaletteView* palette() const { return palette_; }
    qreal dimOpacity() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    CommandPaletteView* palette_;
    ZentrolNavigation& navigation_;
};

}  // namespace zentrol
