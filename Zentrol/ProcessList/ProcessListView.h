#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "Zentrol/Alerts/AlertSettingsViews.h"
#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/ProcessList/ProcessRowPainter.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/process/EndedProcess.h"
#include "core/process/ProcessSortKey.h"
#include "core/process/ProcessTree.h"

class QMenu;

namespace zentrol {

class AlertNotifier;
class EnergyGuard;
class SoftAnimatedValue;
class ProcessColumnStore;
class ProcessKindProvider;
class ProcessListHeader;
class ProcessMonitor;
class SettingsStore;
class ZentrolNavigation;

// The live process list: the column header, then one painted line per
// visible process (tree indentation and disclosure, metric bar, cells), then
// the "Ended recently" group. It shows the nodes it is given in their order;
// sorting, expanding and selecting go out through the callbacks and the
// navigation model. Lines are painted, not widgets, so hundreds of them
// repaint every tick. While its window is on screen and a Kind column or the
// sort by kind needs them, it keeps the process kinds loaded; while the
// energy guard is engaged, its trends stand still.
class ProcessListView : public QAbstractScrollArea, public PaintedElements {
    Q_OBJECT
public:
    static constexpr std::string_view endedExpandedKey = "zentrol.list.endedExpanded";
    static constexpr qreal endedHeaderHeight = 26;
    static constexpr qreal endedRowHeight = 32;
    static constexpr qreal endedHeaderSpace = 6;

    ProcessListView(ProcessMonitor& monitor, ZentrolNavigation& navigation, ProcessColumnStore& columns,
                    SettingsStore* settings, QWidget* parent = nullptr);
    ~ProcessListView() override;

    // --- Inputs --------------------------------------------------------------
    void setNodes(std::vector<ProcessNode> nodes);
    const std::vector<ProcessNode>& nodes() const { return nodes_; }
    void setSort(ProcessSortKey key, bool ascending);
    ProcessSortKey sortKey() const { return sortKey_; }
    void setExpanded(std::set<int32_t> expanded);
    const std::set<int32_t>& expanded() const { return expanded_; }
    // Which ended processes the list shows: the filter is made afresh for
    // each listing (once, not once per ended process: making one reads the
    // settings and the filter's facts).
    void setEndedFilterMaker(std::function<std::function<bool(const ProcessRow&)>()> make);

    // --- Outputs -------------------------------------------------------------
    std::function<void(ProcessSortKey, bool)> onSortChanged;
    std::function<void(const std::set<int32_t>&)> onExpandedChanged;
    std::function<void()> onOpenInspector;
    // Opens the file manager at a path. Unset: the desktop's handler for its folder.
    std::function<void(const QString&)> reveal;
    // Asked for notification permission when a per-app limit is saved; none asks nobody.
    AlertNotifier* alertNotifier = nullptr;

    // --- Operations ----------------------------------------------------------
    std::vector<ProcessTreeLine> visibleLines() const;
    double barValue(const ProcessRow& row) const;
    double barMaximum() const { return barMax_; }
    std::vector<double> cpuHistory(const ProcessNode& node) const;
    std::vector<ProcessColumnID> shownColumns() const;
    void moveSelection(int delta);
    void toggleExpanded(int32_t pid);
    void setExpanded(bool expanded, int32_t pid);
    void inspect(int32_t pid);
    void copyText(const QString& text);
    void copyPID(int32_t pid);
    void revealExecutable(const std::string& path);
    void neverAlert(const std::string& app);
    // Opens the per-app limit sheet for `app`, on memory; closing it clears the target.
    void showAlertWhen(const std::string& app);
    const std::optional<AlertWhenTarget>& alertWhen() const { return alertWhen_; }
    AlertWhenSheet* alertWhenSheet() const { return alertWhenSheet_; }
    // Files the request for the line as the user saw it; the confirmation
    // asks, re-checks the process and carries it out.
    void requestAction(PendingSignal::Kind kind, const ProcessNode& node, ProcessSignal signal = ProcessSignal::hangup);
    void requestGroupQuit(const ProcessNode& node, bool force);
    // Files the request for a target taken when its menu opened.
    void requestAction(PendingSignal::Kind kind, const ProcessTarget& target,
                       ProcessSignal signal = ProcessSignal::hangup);
    SignalConfirmation& confirmation() const { return *confirmation_; }

    // The ended processes the group lists, in the monitor's order.
    std::vector<const EndedProcess*> listedEnded() const;
    bool endedExpanded() const;
    void setEndedExpanded(bool expanded);
    QString endedAccessibleLabel() const;
    // Where an ended row draws each of its parts.
    struct EndedRowLayout {
        QRectF icon, name, lifetime, peakMemory, lastCPU, endTime;
    };
    static EndedRowLayout endedRowLayout(const QRectF& row);
    // The tooltip of an ended row at a point: the path over the name, what a
    // figure means over the figure.
    static QString endedHelp(const EndedProcess& ended, const QRectF& row, const QPointF& point);
    static QString endedRowAccessibleLabel(const EndedProcess& ended);
    // The ended group's header and rows, for assistive technology.
    std::vector<PaintedElement> paintedElements() const override;

    // The kinds the Kind cells and the sort by kind read are loaded while this holds.
    bool kindFactsNeeded() const;
    // The guard whose engagement freezes the trends; the app's own unless set.
    void setEnergyGuard(EnergyGuard* guard);

    // The context menu of a line (the caller owns it).
    QMenu* makeContextMenu(const ProcessNode& node, QWidget* parent);

    // Geometry, in viewport coordinates (scrolled).
    QRectF lineRect(int index) const;
    std::optional<int> lineAt(const QPointF& point) const;
    QRectF endedHeaderRect() const;
    std::optional<int> endedRowAt(const QPointF& point) const;
    QRectF endedRowRect(int index) const;
    qreal contentHeight() const;
    // Scrolls the line of `pid` to the middle of the list (a spring, unless
    // motion is reduced); false when no line shows it.
    bool scrollToPID(int32_t pid);
    // Where the list is scrolling to, or is.
    int scrollTarget() const;
    ProcessListHeader& header() const { return *header_; }
    // The inputs of one visible line, as painted.
    ProcessRowInputs rowInputs(const ProcessTreeLine& line) const;
    ProcessCellContext cellContext() const;
    // Line signatures worked out so far (each one the hash of a line's cells):
    // a line on screen is signed again only when what it reads or the frame
    // it is drawn in changed since it was last signed.
    uint64_t signaturesMade() const { return signaturesMade_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // What a change repaints: every line, or only the lines whose
    // signature moved (a tick's new figures in an unchanged frame).
    enum class Repaint { all, changedLines };

    SignalConfirmation* confirmation_ = nullptr;
    void recompute(Repaint repaint = Repaint::all);
    void relayout(Repaint repaint = Repaint::all);
    void updateChangedLines(size_t linesBefore);
    // Moves the painted pixels of lines that moved together by the same
    // number of places (a process came, went or changed place above them)
    // to where they show now, with what is known of them.
    void moveShiftedLines(int first, int last, qreal h);
    // lineRect for lines `h` high (the theme read once for many lines).
    QRectF lineRect(int index, qreal h) const;
    void paintEnded(QPainter& painter, const ProcessListTheme& theme, const QRectF& visible);
    std::optional<int32_t> selection() const;
    void select(std::optional<int32_t> pid);
    // A line or an ended row: the process itself, so a reused pid is another choice.
    void select(const ProcessNode& node);
    void select(const EndedProcess& ended);
    QString endedNote() const;
    qreal endedTop() const;
    void updateKindFacts();
    // Centres the pending selection's line once it is laid out on screen.
    void centrePendingSelection();

    ProcessMonitor& monitor_;
    ZentrolNavigation& navigation_;
    ProcessColumnStore& columns_;
    SettingsStore* settings_;
    ProcessListHeader* header_;

    std::vector<ProcessNode> nodes_;
    std::vector<ProcessTreeLine> lines_;
    std::set<int32_t> expanded_;
    ProcessSortKey sortKey_ = ProcessSortKey::cpu;
    bool ascending_ = false;
    double barMax_ = 0;
    std::function<std::function<bool(const ProcessRow&)>()> endedFilter_;
    std::vector<ProcessColumnID> shown_;
    std::optional<AlertWhenTarget> alertWhen_;
    QPointer<AlertWhenSheet> alertWhenSheet_;
    ProcessKindProvider& kinds_;
    bool windowVisible_ = false;
    bool loadingKinds_ = false;
    QPointer<EnergyGuard> energyGuard_;
    SoftAnimatedValue* scrollAnimation_ = nullptr;
    // A selection made before its line could be shown (a window built for it).
    std::optional<int32_t> pendingCentre_;
    // What is on screen: the frame it was painted in and each line's
    // process and signature there (none: not known whole).
    struct PaintedLine {
        int32_t id = 0;
        ProcessRowPainter::LineSignature signature;
    };
    struct Painted {
        bool valid = false;
        int scroll = 0;
        QSize size;
        qreal lineHeight = 0;
        std::vector<std::optional<PaintedLine>> lines;
    } painted_;
    // The last signature of each line on screen, by pid, with the readings
    // it was made from, all in one frame: kept while the line reads alike.
    // A tick's comparison drops those it met not the tick before.
    struct KeptSignature {
        ProcessRowPainter::LineReadings readings;
        ProcessRowPainter::LineSignature signature;
        uint64_t tick = 0;
    };
    std::unordered_map<int32_t, KeptSignature> kept_;
    std::optional<ProcessRowPainter::SignatureFrame> keptFrame_;
    uint64_t signingTick_ = 0;
    // Keeps the signatures made in `frame`, and forgets them in another.
    void useFrame(const ProcessRowPainter::SignatureFrame& frame);
    // The line's signature: the kept one while it reads alike.
    ProcessRowPainter::LineSignature lineSignature(const QRectF& rect, const ProcessRowInputs& in,
                                                   const ProcessCellContext& context, const ProcessListTheme& theme);
    uint64_t signaturesMade_ = 0;
    size_t laidOutLines_ = 0;
    bool endedPending_ = false;  // the ended group changed during a tick not yet applied whole
    class OnScreenReader* presence_ = nullptr;
    bool onScreen_ = false;
    // Tells the network store whether these lines show its figures now.
    void reportNetworkDemand();
};

}  // namespace zentrol
