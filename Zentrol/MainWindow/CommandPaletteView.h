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
#include "Zentrol/Views/SignalConfirmation.h"

class QScrollArea;
class QLabel;

namespace zentrol {

class ProcessMonitor;
class ZentrolNavigation;

// The command palette: one line of text, at most twelve matching actions,
// Return runs the highlighted one. Go, port and inspect actions change the
// navigation and close the palette; process actions ask first through the
// shared confirmation, and the palette stays open until the request is
// answered and any failure has been dismissed.
class CommandPaletteView : public QWidget {
    Q_OBJECT
public:
    static constexpr int paletteWidth = 560;
    static constexpr int listMaxHeight = 340;
    static constexpr int rowHeight = 32;
    static constexpr size_t resultLimit = 12;

    CommandPaletteView(ProcessMonitor& monitor, ZentrolNavigation& navigation, std::function<void()> openSettings,
                       const QString& query = {}, QWidget* parent = nullptr);
    ~CommandPaletteView() override;

    QLineEdit* field() const { return field_; }
    QString query() const { return field_->text(); }
    void setQuery(const QString& query);
    const std::vector<PaletteResult>& results() const { return results_; }
    int highlighted() const { return highlighted_; }
    SignalConfirmation& confirmation() const { return *confirmation_; }

    // Return: acts on the highlighted result; nothing when none is
    // highlighted, and, when it is scrolled out of view, brings it back
    // into view rather than act on a row the user can't see.
    void runHighlighted();
    // Moves the highlight by a row and scrolls the list to keep it in view.
    void moveHighlight(int delta);
    // The pointer over a row highlights it: one selection for both.
    void highlightRow(int index);
    // Clicking a row highlights and runs it.
    void clickRow(int index);
    // Whether row `index` shows in the list's visible part (its middle does).
    bool rowShown(int index) const;
    // The list's scroll area.
    QScrollArea* scrollArea() const { return scroll_; }
    // Empties the query and closes the palette.
    void close();
    // Recomputes the results from the query and the monitor's rows.
    // A reload for a tick keeps the highlight on the result it was on, past
    // the end when that result is no longer listed.
    void reload(bool keepHighlight = false);

    // Where row `index` is drawn, in this widget's coordinates.
    QRect rowRect(int index) const;
    // The pending action prepared from a result, with the start time of the row shown.
    std::optional<PendingSignal> pendingFor(const PaletteAction& action) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void layoutContents();
    void showHighlighted();
    void run(const PaletteAction& action);

    ProcessMonitor& monitor_;
    ZentrolNavigation& navigation_;
    std::function<void()> openSettings_;
    QLineEdit* field_;
    QScrollArea* scroll_;
    QWidget* list_;
    SignalConfirmation* confirmation_;
    std::vector<PaletteResult> results_;
    int highlighted_ = 0;
    // Start times of the rows the current results were made from.
    // Every process the list shows, as it was when listed.
    std::unordered_map<int32_t, ProcessTarget> shownTargets_;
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
