#include "Zentrol/ProcessList/ProcessListView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Zentrol/Live/EnergyGuard.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/ProcessList/ProcessKindProvider.h"
#include "Zentrol/Views/IconProvider.h"
#include "Zentrol/Views/ViewReaders.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/SoftAnimatedValue.h"
#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/ProcessList/ProcessListHeader.h"
#include "core/process/ProcessFilterQuery.h"
#include "core/process/ProcessSafety.h"
#include "core/system/ZentrolFormat.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

using M = ProcessRowMetrics;
using Kind = PendingSignal::Kind;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QColor alpha(QColor c, qreal a)
{
    c.setAlphaF(c.alphaF() * a);
    return c;
}

QString timeOfDay(const Date& date)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.timeIntervalSince1970() * 1000));
    // The locale's time with seconds, without a zone name.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return QLocale().toString(when.time(), format.trimmed());
}

const std::string_view endedNoteText =
    "Kept for 10 minutes. Exact while Zentrol's window is open; in the background, processes are checked once a minute.";

}  // namespace

ProcessListView::ProcessListView(ProcessMonitor& monitor, ZentrolNavigation& navigation, ProcessColumnStore& columns,
                                 SettingsStore* settings, QWidget* parent)
    : QAbstractScrollArea(parent), monitor_(monitor), navigation_(navigation), columns_(columns), settings_(settings),
      kinds_(ProcessKindProvider::shared()), energyGuard_(&EnergyGuard::shared())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    confirmation_ = new SignalConfirmation(monitor_, this);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setViewportMargins(0, static_cast<int>(ProcessListHeader::height), 0, 0);
    header_ = new ProcessListHeader(columns_, settings_, this);
    connect(header_, &ProcessListHeader::sortRequested, this, [this](ProcessSortKey key, bool ascending) {
        sortKey_ = key;
        ascending_ = ascending;
        recompute();
        if (onSortChanged) onSortChanged(key, ascending);
    });
    connect(&columns_, &ProcessColumnStore::changed, this, [this] { recompute(); });
    connect(&navigation_, &ZentrolNavigation::selectionChanged, this, [this] {
        pendingCentre_ = navigation_.selection();
        centrePendingSelection();
        viewport()->update();
    });
    // A list built for a selection (a window opened to reveal a process) shows it.
    pendingCentre_ = navigation_.selection();
    connect(&kinds_, &ProcessKindProvider::kindsChanged, viewport(), qOverload<>(&QWidget::update));
    // Sparklines stand still while the energy guard is engaged, and catch up when it lets go.
    connect(energyGuard_, &EnergyGuard::changed, viewport(), qOverload<>(&QWidget::update));
    // A scroll of the user's own stops a scroll to the selection.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        if (scrollAnimation_ && scrollAnimation_->isAnimating()) scrollAnimation_->setValue(verticalScrollBar()->value());
    });
    new WindowVisibilityReader(this, [this](bool visible) {
        windowVisible_ = visible;
        updateKindFacts();
    });
    // Processes end on a busy machine at most ticks: the group below the
    // lines is drawn again, and a line only where its process is gone.
    // They change while a tick is applied, before the tick's new lines
    // arrive, which lay out the list again anyway: the group waits for the
    // tick's end, and is laid out then unless that happened. It waits for
    // the last of the tick's listeners, the one that hands over the lines
    // included, so that a tick lays the list out once.
    connect(&monitor_.insights(), &ProcessInsights::endedChanged, this, [this] {
        if (!monitor_.isApplying()) {
            relayout(Repaint::changedLines);
            return;
        }
        if (endedPending_) return;
        endedPending_ = true;
        connect(
            &monitor_, &ProcessMonitor::tickApplied, this,
            [this] {
                if (endedPending_) relayout(Repaint::changedLines);
            },
            Qt::SingleShotConnection);
    });
    connect(&monitor_, &ProcessMonitor::suspendedPIDsChanged, viewport(), qOverload<>(&QWidget::update));
    verticalScrollBar()->setSingleStep(static_cast<int>(M::height(false) + M::rowSpacing));
    presence_ = new OnScreenReader(viewport(), [this](bool onScreen) {
        onScreen_ = onScreen;
        reportNetworkDemand();
    });
    recompute();
}

ProcessListView::~ProcessListView()
{
    if (loadingKinds_) kinds_.stop();
    // Gone while the lines are whole: it reports them off screen.
    delete presence_;
    monitor_.processNetwork().setShown(this, false);
}

bool ProcessListView::kindFactsNeeded() const
{
    if (!windowVisible_ || !isVisible()) return false;
    // The configured columns, also one cut off for lack of width.
    return sortKey_ == ProcessSortKey::kind || columns_.layout().contains(ProcessColumnID::kind);
}

void ProcessListView::updateKindFacts()
{
    const bool needed = kindFactsNeeded();
    if (needed == loadingKinds_) return;
    loadingKinds_ = needed;
    if (needed) kinds_.refresh(monitor_);
    else kinds_.stop();
}

void ProcessListView::setEnergyGuard(EnergyGuard* guard)
{
    if (energyGuard_) disconnect(energyGuard_, nullptr, viewport(), nullptr);
    energyGuard_ = guard;
    if (energyGuard_) connect(energyGuard_, &EnergyGuard::changed, viewport(), qOverload<>(&QWidget::update));
    viewport()->update();
}

void ProcessListView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    updateKindFacts();
    centrePendingSelection();
}

void ProcessListView::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    updateKindFacts();
}

void ProcessListView::reportNetworkDemand()
{
    // The network columns show the per-process rates, and sorting by them
    // orders the lines (and sizes the bars) by them.
    const auto network = [](ProcessColumnID c) {
        return c == ProcessColumnID::networkIn || c == ProcessColumnID::networkOut;
    };
    const bool shows = std::any_of(shown_.begin(), shown_.end(), network) || sortKey_ == ProcessSortKey::networkIn ||
                       sortKey_ == ProcessSortKey::networkOut;
    monitor_.processNetwork().setShown(this, onScreen_ && shows);
}

void ProcessListView::setNodes(std::vector<ProcessNode> nodes)
{
    nodes_ = std::move(nodes);
    recompute(Repaint::changedLines);
}

void ProcessListView::setSort(ProcessSortKey key, bool ascending)
{
    sortKey_ = key;
    ascending_ = ascending;
    header_->setSort(key, ascending);
    recompute();
}

void ProcessListView::setExpanded(std::set<int32_t> expanded)
{
    if (expanded == expanded_) return;
    expanded_ = std::move(expanded);
    recompute();
}

void ProcessListView::setEndedFilterMaker(std::function<std::function<bool(const ProcessRow&)>()> make)
{
    endedFilter_ = std::move(make);
    relayout();
}

std::vector<ProcessTreeLine> ProcessListView::visibleLines() const { return lines_; }

std::vector<ProcessColumnID> ProcessListView::shownColumns() const { return shown_; }

double ProcessListView::barValue(const ProcessRow& row) const
{
    const auto rates = row.ioRates.value_or(ProcessIORates{});
    switch (sortKey_) {
    case ProcessSortKey::memory: return static_cast<double>(row.memoryBytes().value_or(0));
    case ProcessSortKey::threads: return static_cast<double>(row.sample.threads.value_or(0));
    case ProcessSortKey::diskRead: return rates.diskReadBytesPerSec;
    case ProcessSortKey::diskWrite: return rates.diskWriteBytesPerSec;
    case ProcessSortKey::energy: return row.energyImpact.value_or(0);
    case ProcessSortKey::wakeups: return rates.idleWakeupsPerSec + rates.interruptWakeupsPerSec;
    case ProcessSortKey::networkIn:
    case ProcessSortKey::networkOut: {
        const auto r = monitor_.processNetwork().rates(row.sample.pid);
        if (!r) return 0;
        return sortKey_ == ProcessSortKey::networkIn ? r->inPerSec : r->outPerSec;
    }
    default: return row.cpuPercent.value_or(0);
    }
}

void ProcessListView::recompute(Repaint repaint)
{
    lines_ = ProcessTree::flatten(nodes_, [this](const ProcessNode& node) { return expanded_.contains(node.id()); });
    barMax_ = 0;
    for (const ProcessTreeLine& line : lines_) {
        const double v = barValue(line.node->row);
        if (std::isfinite(v) && v > barMax_) barMax_ = v;
    }
    const qreal width = viewport()->width();
    shown_ = columns_.layout().visibleColumns(ProcessColumnStore::modeKey(columns_.mode()), width - M::sideInsets,
                                              M::nameReserve);
    header_->setShownColumns(shown_);
    reportNetworkDemand();
    relayout(repaint);
    updateKindFacts();
    centrePendingSelection();
}

std::vector<const EndedProcess*> ProcessListView::listedEnded() const
{
    std::vector<const EndedProcess*> listed;
    const auto& ended = monitor_.insights().ended();
    if (ended.empty()) return listed;
    const auto include = endedFilter_ ? endedFilter_() : std::function<bool(const ProcessRow&)>();
    for (const EndedProcess& one : ended) {
        if (!include || include(one.lastRow)) listed.push_back(&one);
    }
    return listed;
}

bool ProcessListView::endedExpanded() const { return settings_ && settings_->boolValue(endedExpandedKey); }

void ProcessListView::setEndedExpanded(bool expanded)
{
    if (settings_) (void)settings_->setBool(endedExpandedKey, expanded);
    relayout();
}

QString ProcessListView::endedAccessibleLabel() const
{
    return QStringLiteral("Ended recently, %1 processes").arg(listedEnded().size());
}

qreal ProcessListView::endedTop() const
{
    const qreal h = M::height(ProcessListTheme::of(this, settings_).compact);
    return M::listInset + static_cast<qreal>(lines_.size()) * (h + M::rowSpacing);
}

QString ProcessListView::endedNote() const { return qs(endedNoteText); }

qreal ProcessListView::contentHeight() const
{
    qreal height = endedTop();
    const auto listed = listedEnded();
    if (!listed.empty()) {
        height += endedHeaderSpace + endedHeaderHeight + M::rowSpacing;
        if (endedExpanded()) {
            height += static_cast<qreal>(listed.size()) * (endedRowHeight + M::rowSpacing);
            const QFontMetricsF fm(ProcessListTheme::textFont(HalvoraType::Style::footnote));
            const QRectF note = fm.boundingRect(QRectF(0, 0, std::max(50, viewport()->width() - 36), 1000),
                                                Qt::TextWordWrap, endedNote());
            height += note.height() + 12;
        }
    }
    return height + M::listInset;
}

void ProcessListView::relayout(Repaint repaint)
{
    endedPending_ = false;
    const size_t linesBefore = laidOutLines_;
    laidOutLines_ = lines_.size();
    const int total = static_cast<int>(std::ceil(contentHeight()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    header_->setTrailingMargin(verticalScrollBar()->isVisible() ? verticalScrollBar()->width() : 0);
    if (repaint == Repaint::changedLines) updateChangedLines(linesBefore);
    else viewport()->update();
}

void ProcessListView::updateChangedLines(size_t linesBefore)
{
    const ProcessListTheme theme = ProcessListTheme::of(this, settings_);
    const qreal h = M::height(theme.compact);
    const QRect area = viewport()->rect();
    if (!painted_.valid || painted_.scroll != verticalScrollBar()->value() || painted_.size != area.size() ||
        painted_.lineHeight != h) {
        viewport()->update();
        return;
    }
    const qreal top = painted_.scroll;
    const int first = std::max(0, static_cast<int>((top - M::listInset) / (h + M::rowSpacing)));
    const int last = static_cast<int>((area.bottom() + top - M::listInset) / (h + M::rowSpacing));
    moveShiftedLines(first, last, h);
    const ProcessCellContext context = cellContext();
    useFrame(ProcessRowPainter::signatureFrame(lineRect(0, h), context, theme));
    // What the last tick did not meet is gone from the screen.
    std::erase_if(kept_, [&](const auto& entry) { return entry.second.tick < signingTick_; });
    ++signingTick_;
    QRegion dirty;
    for (int i = first; i <= last && i < static_cast<int>(lines_.size()); ++i) {
        const QRectF rect = lineRect(i, h);
        const auto index = static_cast<size_t>(i);
        const ProcessRowInputs in = rowInputs(lines_[index]);
        const auto now = lineSignature(rect, in, context, theme);
        if (index >= painted_.lines.size() || !painted_.lines[index]) dirty += rect.toAlignedRect();
        else dirty += ProcessRowPainter::changedArea(rect, painted_.lines[index]->signature, now, context);
    }
    // Lines that came or went move what lies below them: the rest of the
    // list and the ended group. The group is drawn again whenever it shows.
    const size_t changedFrom = lines_.size() == linesBefore ? lines_.size() : std::min(lines_.size(), linesBefore);
    const qreal below = lines_.size() == linesBefore ? endedTop() - top : lineRect(static_cast<int>(changedFrom)).top();
    if (below < area.height()) dirty += QRect(0, std::max(0, static_cast<int>(std::floor(below))), area.width(), area.height());
    if (!dirty.isEmpty()) viewport()->update(dirty);
}

void ProcessListView::moveShiftedLines(int first, int last, qreal h)
{
    // Lines lie a whole number of pixels apart, so moved pixels land on a line's place.
    const qreal pitch = h + M::rowSpacing;
    if (pitch != std::floor(pitch)) return;
    const int painted = static_cast<int>(painted_.lines.size());
    std::unordered_map<int32_t, int> paintedAt;
    for (int j = first; j <= last && j < painted; ++j)
        if (const auto& line = painted_.lines[static_cast<size_t>(j)]) paintedAt.emplace(line->id, j);
    if (paintedAt.empty()) return;
    // Runs of lines now on screen that were painted on screen a same number
    // of places away, in order.
    struct Run {
        int from, to, shift;  // lines [from, to] now, painted `shift` places higher
    };
    std::vector<Run> runs;
    const int shown = std::min(last, static_cast<int>(lines_.size()) - 1);
    for (int i = first; i <= shown; ++i) {
        const auto found = paintedAt.find(lines_[static_cast<size_t>(i)].node->id());
        if (found == paintedAt.end() || found->second == i) continue;
        const int shift = i - found->second;
        if (!runs.empty() && runs.back().to == i - 1 && runs.back().shift == shift) runs.back().to = i;
        else runs.push_back({i, i, shift});
    }
    if (runs.empty()) return;
    const auto before = painted_.lines;
    painted_.lines.resize(std::max(painted_.lines.size(), static_cast<size_t>(runs.back().to) + 1));
    std::vector<std::pair<int, int>> written;  // the lines moved pixels landed on, so far
    std::vector<int> uncovered;                // lines a move left as they were, to be painted
    for (const Run& run : runs) {
        // A run shorter than its move would leave the lines it passes over to be painted.
        if (run.to - run.from + 1 < std::abs(run.shift)) continue;
        const int sourceFrom = run.from - run.shift;
        const int sourceTo = run.to - run.shift;
        // Its pixels must still be the ones painted there.
        if (std::any_of(written.begin(), written.end(),
                        [&](const auto& w) { return w.first <= sourceTo && sourceFrom <= w.second; }))
            continue;
        const int topLine = std::min(run.from, sourceFrom);
        const int bottomLine = std::max(run.to, sourceTo);
        const int y = static_cast<int>(M::listInset + topLine * pitch) - painted_.scroll;
        const QRect span(0, y, viewport()->width(), static_cast<int>((bottomLine - topLine + 1) * pitch));
        viewport()->scroll(0, static_cast<int>(run.shift * pitch), span);
        written.emplace_back(run.from, run.to);
        for (int i = run.from; i <= run.to; ++i) painted_.lines[static_cast<size_t>(i)] = before[static_cast<size_t>(i - run.shift)];
        for (int j = sourceFrom; j <= sourceTo; ++j)
            if (j < run.from || j > run.to) uncovered.push_back(j);
    }
    for (const int j : uncovered)
        if (j < static_cast<int>(painted_.lines.size())) painted_.lines[static_cast<size_t>(j)].reset();
}

void ProcessListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QRect r = contentsRect();
    header_->setGeometry(r.left(), r.top(), r.width(), static_cast<int>(ProcessListHeader::height));
    recompute();
}

void ProcessListView::scrollContentsBy(int, int) { viewport()->update(); }

QRectF ProcessListView::lineRect(int index) const
{
    return lineRect(index, M::height(ProcessListTheme::of(this, settings_).compact));
}

QRectF ProcessListView::lineRect(int index, qreal h) const
{
    const qreal y = M::listInset + index * (h + M::rowSpacing) - verticalScrollBar()->value();
    return {0, y, static_cast<qreal>(viewport()->width()), h};
}

std::optional<int> ProcessListView::lineAt(const QPointF& point) const
{
    const qreal h = M::height(ProcessListTheme::of(this, settings_).compact);
    const qreal y = point.y() + verticalScrollBar()->value() - M::listInset;
    if (y < 0) return std::nullopt;
    const int index = static_cast<int>(y / (h + M::rowSpacing));
    if (index >= static_cast<int>(lines_.size()) || y - index * (h + M::rowSpacing) > h) return std::nullopt;
    return index;
}

QRectF ProcessListView::endedHeaderRect() const
{
    if (listedEnded().empty()) return {};
    const qreal y = endedTop() + endedHeaderSpace - verticalScrollBar()->value();
    return {0, y, static_cast<qreal>(viewport()->width()), endedHeaderHeight};
}

QRectF ProcessListView::endedRowRect(int index) const
{
    const QRectF header = endedHeaderRect();
    const qreal y = header.bottom() + M::rowSpacing + index * (endedRowHeight + M::rowSpacing);
    return {0, y, static_cast<qreal>(viewport()->width()), endedRowHeight};
}

std::optional<int> ProcessListView::endedRowAt(const QPointF& point) const
{
    if (!endedExpanded()) return std::nullopt;
    const auto listed = listedEnded();
    for (int i = 0; i < static_cast<int>(listed.size()); ++i) {
        if (endedRowRect(i).contains(point)) return i;
    }
    return std::nullopt;
}

std::vector<double> ProcessListView::cpuHistory(const ProcessNode& node) const
{
    std::vector<ProcessHistoryPoint> points;
    if (node.isAppGroup()) {
        std::vector<std::vector<ProcessHistoryPoint>> histories;
        if (node.children) {
            for (const ProcessNode& child : *node.children) histories.push_back(monitor_.processHistory().points(child.id()));
        }
        points = AppGrouping::combinedHistory(histories);
    } else {
        points = monitor_.processHistory().points(node.id());
    }
    // While the energy guard is engaged the trend stands at the moment it engaged.
    if (energyGuard_) points = energyGuard_->sparklinePoints(points);
    std::vector<double> values;
    values.reserve(points.size());
    for (const auto& p : points) values.push_back(p.cpuPercent);
    return values;
}

ProcessCellContext ProcessListView::cellContext() const
{
    ProcessCellContext context;
    context.store = &columns_;
    context.columns = shown_;
    context.lastUpdated = monitor_.lastUpdated();
    context.network = &monitor_.processNetwork();
    context.kinds = &kinds_.kinds();
    context.pixelRatio = viewport()->devicePixelRatioF();
    context.resolveWidths();
    return context;
}

ProcessRowInputs ProcessListView::rowInputs(const ProcessTreeLine& line) const
{
    const ProcessNode& node = *line.node;
    const int32_t pid = node.id();
    ProcessRowInputs in;
    in.node = &node;
    in.depth = line.depth;
    in.isSelected = selection() == pid;
    in.isExpanded = expanded_.contains(pid);
    in.barFraction = ProcessRowPainter::barFraction(barValue(node.row), barMax_);
    in.suspended = monitor_.isSuspended(pid);
    in.history = cpuHistory(node);
    const int32_t appPID = node.group && node.group->mainPID ? *node.group->mainPID : pid;
    const auto& apps = monitor_.runningApps();
    const auto app = apps.find(appPID);
    in.icon = IconProvider::shared().icon(node.row, app == apps.end() ? nullptr : &app->second, monitor_.desktopEntries());
    in.isMine = node.row.sample.uid == monitor_.currentUID();
    in.isNew = !node.isAppGroup() && ProcessFilterQuery::isNew(node.row.sample.startTime, monitor_.lastUpdated());
    if (!node.isAppGroup()) {
        if (const RestartLoop* loop = monitor_.insights().restartLoop(node.row)) in.restartLoop = *loop;
    }
    return in;
}

std::optional<int32_t> ProcessListView::selection() const { return navigation_.selection(); }

void ProcessListView::select(std::optional<int32_t> pid) { navigation_.setSelection(pid); }

void ProcessListView::select(const ProcessNode& node)
{
    navigation_.setSelection(node.id(), node.id() < 0 ? std::nullopt : node.row.sample.startTime);
}

void ProcessListView::select(const EndedProcess& ended) { navigation_.setSelection(ended.pid, ended.startTime); }

void ProcessListView::paintEvent(QPaintEvent* event)
{
    const ProcessListTheme theme = ProcessListTheme::of(this, settings_);
    QPainter painter(viewport());
    const QRegion& region = event->region();
    for (const QRect& r : region) painter.fillRect(r, theme.background);
    const QRectF visible = event->rect();
    const qreal h = M::height(theme.compact);
    const int scroll = verticalScrollBar()->value();
    const qreal top = scroll;
    // A new frame: nothing on screen is known to match a line any more.
    if (!painted_.valid || painted_.scroll != scroll || painted_.size != viewport()->size() || painted_.lineHeight != h) {
        painted_ = Painted{true, scroll, viewport()->size(), h, {}};
    }
    painted_.lines.resize(lines_.size());
    const int first = std::max(0, static_cast<int>((visible.top() + top - M::listInset) / (h + M::rowSpacing)));
    const int last = std::min(static_cast<int>(lines_.size()) - 1,
                              static_cast<int>((visible.bottom() + top - M::listInset) / (h + M::rowSpacing)));
    const ProcessCellContext context = cellContext();
    if (first <= last) useFrame(ProcessRowPainter::signatureFrame(lineRect(first, h), context, theme));
    for (int i = first; i <= last; ++i) {
        const QRectF rect(0, M::listInset + i * (h + M::rowSpacing) - top, viewport()->width(), h);
        const QRect pixels = rect.toAlignedRect();
        if (!region.intersects(pixels)) continue;
        const ProcessRowInputs in = rowInputs(lines_[static_cast<size_t>(i)]);
        // Each part of the line is painted under its own rectangular clip:
        // under the many-rectangled region of a quiet tick every fill,
        // glyph and chart costs several times as much.
        for (const QRect& part : region & pixels) {
            painter.setClipRect(part);
            const QRegion partArea(part);
            ProcessRowPainter::paintRow(painter, rect, in, context, theme, &partArea);
        }
        painter.setClipping(false);
        // The line shows what its signature says when every part of it that
        // may differ from what was there (as far as it is on screen) was
        // drawn now.
        auto& known = painted_.lines[static_cast<size_t>(i)];
        auto now = lineSignature(rect, in, context, theme);
        const QRegion differs =
            known ? ProcessRowPainter::changedArea(rect, known->signature, now, context) : QRegion(pixels);
        if ((differs & viewport()->rect()).subtracted(region).isEmpty()) known = PaintedLine{in.node->id(), std::move(now)};
        else known.reset();
    }
    // The ended group lies below the lines: a paint above it leaves it alone.
    const qreal endedAt = M::listInset + static_cast<qreal>(lines_.size()) * (h + M::rowSpacing) - top;
    if (visible.bottom() >= endedAt) paintEnded(painter, theme, visible);
}

void ProcessListView::useFrame(const ProcessRowPainter::SignatureFrame& frame)
{
    if (keptFrame_ && ProcessRowPainter::sameFrame(*keptFrame_, frame)) return;
    kept_.clear();
    keptFrame_ = frame;
}

ProcessRowPainter::LineSignature ProcessListView::lineSignature(const QRectF& rect, const ProcessRowInputs& in,
                                                                const ProcessCellContext& context,
                                                                const ProcessListTheme& theme)
{
    ProcessRowPainter::LineReadings readings = ProcessRowPainter::lineReadings(in, context);
    const auto found = kept_.find(readings.pid);
    if (found != kept_.end() && ProcessRowPainter::signsAlike(found->second.readings, readings)) {
        found->second.tick = signingTick_;
        return found->second.signature;
    }
    ++signaturesMade_;
    ProcessRowPainter::LineSignature made = ProcessRowPainter::signature(rect, in, context, theme);
    kept_[readings.pid] = KeptSignature{std::move(readings), made, signingTick_};
    return made;
}

ProcessListView::EndedRowLayout ProcessListView::endedRowLayout(const QRectF& row)
{
    EndedRowLayout layout;
    const QRectF inner = row.adjusted(4 + 14, 0, -4 - 14, 0);
    layout.icon = QRectF(inner.left(), row.center().y() - 7, 16, 14);
    // The figures, right to left: end time, last CPU, peak memory, lifetime.
    qreal right = inner.right();
    auto column = [&](qreal width) {
        const QRectF r(right - width, row.top(), width, row.height());
        right -= width + 10;
        return r;
    };
    layout.endTime = column(76);
    layout.lastCPU = column(56);
    layout.peakMemory = column(70);
    layout.lifetime = column(90);
    const qreal nameLeft = layout.icon.right() + 10;
    layout.name = QRectF(nameLeft, row.top(), std::max<qreal>(0, layout.lifetime.left() - 8 - nameLeft), row.height());
    return layout;
}

QString ProcessListView::endedHelp(const EndedProcess& ended, const QRectF& row, const QPointF& point)
{
    const EndedRowLayout layout = endedRowLayout(row);
    if (layout.name.contains(point)) return QString::fromStdString(ended.path.value_or(ended.name));
    if (layout.peakMemory.contains(point)) return QStringLiteral("Peak memory while Zentrol watched it");
    if (layout.lastCPU.contains(point)) return QStringLiteral("Last CPU reading");
    if (layout.endTime.contains(point)) return QStringLiteral("Gone by this sample");
    return {};
}

QString ProcessListView::endedRowAccessibleLabel(const EndedProcess& ended)
{
    return QString::fromStdString(ended.name) + QStringLiteral(", ended at ") + timeOfDay(ended.endedAt);
}

std::vector<PaintedElement> ProcessListView::paintedElements() const
{
    std::vector<PaintedElement> elements;
    const auto listed = listedEnded();
    if (listed.empty()) return elements;
    const QPoint offset = viewport()->geometry().topLeft();
    const QRect header = endedHeaderRect().toAlignedRect().translated(offset);
    auto* self = const_cast<ProcessListView*>(this);
    PaintedElement group{header, QAccessible::Button, endedAccessibleLabel(), {},
                         [self] { self->setEndedExpanded(!self->endedExpanded()); }};
    group.value = endedExpanded() ? QStringLiteral("Expanded") : QStringLiteral("Collapsed");
    elements.push_back(std::move(group));
    if (!endedExpanded()) return elements;
    for (int i = 0; i < static_cast<int>(listed.size()); ++i)
        elements.push_back({endedRowRect(i).toAlignedRect().translated(offset), QAccessible::Row,
                            endedRowAccessibleLabel(*listed[static_cast<size_t>(i)]), {}, {}});
    return elements;
}

void ProcessListView::paintEnded(QPainter& painter, const ProcessListTheme& theme, const QRectF& visible)
{
    const auto listed = listedEnded();
    if (listed.empty()) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRectF header = endedHeaderRect();
    const bool expanded = endedExpanded();
    if (header.intersects(visible)) {
        qreal x = header.left() + 14;
        ProcessRowPainter::paintChevron(painter, QRectF(x, header.center().y() - 7, 14, 14), expanded ? 90 : 0,
                                        theme.textSecondary);
        x += 14 + 6;
        const QFont label = ProcessListTheme::textFont(11, HalvoraFontWeight::semibold);
        const QString title = QStringLiteral("Ended recently");
        painter.setFont(label);
        painter.setPen(theme.textSecondary);
        painter.drawText(QRectF(x, header.top(), header.width(), header.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        x += QFontMetricsF(label).horizontalAdvance(title) + 6;
        painter.setFont(theme.numberFont(HalvoraType::Style::caption));
        painter.setPen(theme.textTertiary);
        painter.drawText(QRectF(x, header.top(), 100, header.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         QString::number(listed.size()));
    }
    if (!expanded) return;
    const auto selected = selection();
    const QFont numbers = theme.numberFont(HalvoraType::Style::subheadline);
    const QFont footnote = ProcessListTheme::textFont(HalvoraType::Style::footnote);
    for (int i = 0; i < static_cast<int>(listed.size()); ++i) {
        const QRectF r = endedRowRect(i);
        if (!r.intersects(visible)) continue;
        const EndedProcess& ended = *listed[static_cast<size_t>(i)];
        const bool isSelected = selected == ended.pid && !monitor_.rowsByPID().contains(ended.pid);
        const QRectF box = r.adjusted(4, 0, -4, 0);
        const QColor selection = alpha(theme.accent, 0.10);
        if (isSelected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(selection);
            painter.drawRoundedRect(box, 5, 5);
        }
        const EndedRowLayout layout = endedRowLayout(r);
        ProcessRowPainter::paintCrossCircle(painter, layout.icon, theme.textTertiary, false);
        auto column = [&](const QRectF& cell, const QString& text, const QColor& color) {
            painter.setFont(numbers);
            painter.setPen(color);
            painter.drawText(cell, Qt::AlignVCenter | Qt::AlignRight, text);
        };
        column(layout.endTime, timeOfDay(ended.endedAt), theme.textTertiary);
        column(layout.lastCPU, qs(ZentrolFormat::cpuPercent(ended.lastCPU)) + QStringLiteral("%"), theme.textSecondary);
        column(layout.peakMemory, qs(ZentrolFormat::bytes(ended.peakMemory)), theme.textSecondary);
        QString lifetime = qs(ZentrolFormat::placeholder);
        if (ended.startTime) {
            lifetime = QStringLiteral("ran ") +
                       qs(ZentrolFormat::duration(std::max(0.0, ended.lastSeen.timeIntervalSince(*ended.startTime))));
        }
        column(layout.lifetime, lifetime, theme.textSecondary);

        const qreal nameLeft = layout.name.left();
        const qreal nameWidth = layout.name.width();
        const QFont nameFont = ProcessListTheme::textFont(12, isSelected ? HalvoraFontWeight::semibold : HalvoraFontWeight::regular);
        const QFontMetricsF nfm(nameFont);
        const QFontMetricsF ffm(footnote);
        const qreal lineTop = r.center().y() - (nfm.height() + ffm.height()) / 2;
        std::optional<RestartLoop> restart;
        if (const RestartLoop* loop = monitor_.insights().restartLoop(ended)) restart = *loop;
        const qreal badge = ProcessRowPainter::lifecycleBadgeWidth(false, restart);
        const qreal nameSpace = std::max<qreal>(0, nameWidth - (badge > 0 ? badge + 5 : 0));
        const QString name = nfm.elidedText(QString::fromStdString(ended.name), Qt::ElideMiddle, nameSpace);
        painter.setFont(nameFont);
        painter.setPen(theme.textSecondary);
        painter.drawText(QRectF(nameLeft, lineTop, nameSpace, nfm.height()), Qt::AlignVCenter | Qt::AlignLeft, name);
        if (badge > 0) {
            const QColor under[] = {isSelected ? HalvoraContrast::over(theme.background, selection) : theme.background};
            ProcessRowPainter::paintLifecycleBadge(painter, nameLeft + nfm.horizontalAdvance(name) + 5,
                                                   lineTop + nfm.height() / 2, false, restart, theme, under);
        }
        QString second = QStringLiteral("PID ") + QString::number(ended.pid);
        if (ended.appName) second += QStringLiteral(" · ") + QString::fromStdString(*ended.appName);
        painter.setFont(footnote);
        painter.setPen(theme.textTertiary);
        painter.drawText(QRectF(nameLeft, lineTop + nfm.height(), nameWidth, ffm.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         ffm.elidedText(second, Qt::ElideRight, nameWidth));
    }
    const QRectF lastRow = endedRowRect(static_cast<int>(listed.size()) - 1);
    const QRectF note(18, lastRow.bottom() + M::rowSpacing + 6, std::max(50, viewport()->width() - 36), 1000);
    painter.setFont(footnote);
    painter.setPen(theme.textTertiary);
    painter.drawText(note, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, endedNote());
}

void ProcessListView::moveSelection(int delta)
{
    if (lines_.empty()) return;
    const int count = static_cast<int>(lines_.size());
    std::optional<int> start;
    if (const auto selected = selection()) {
        for (int i = 0; i < count; ++i) {
            if (lines_[static_cast<size_t>(i)].node->id() == *selected) {
                start = i;
                break;
            }
        }
    }
    const int from = start.value_or(delta <= 0 ? count : -1);
    const int index = std::clamp(from + delta, 0, count - 1);
    select(*lines_[static_cast<size_t>(index)].node);
}

void ProcessListView::setExpanded(bool expanded, int32_t pid)
{
    std::set<int32_t> next = expanded_;
    if (expanded) {
        next.insert(pid);
    } else {
        next.erase(pid);
    }
    if (onExpandedChanged) {
        onExpandedChanged(next);
    } else {
        setExpanded(std::move(next));
    }
}

void ProcessListView::toggleExpanded(int32_t pid) { setExpanded(!expanded_.contains(pid), pid); }

void ProcessListView::inspect(int32_t pid)
{
    select(pid);
    if (onOpenInspector) onOpenInspector();
}

void ProcessListView::copyText(const QString& text) { QApplication::clipboard()->setText(text); }

void ProcessListView::copyPID(int32_t pid) { copyText(QString::number(pid)); }

void ProcessListView::revealExecutable(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    if (reveal) {
        reveal(file);
    } else {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
    }
}

void ProcessListView::neverAlert(const std::string& app)
{
    AlertRuleSet rules = monitor_.alertRules();
    rules.ignore(app);
    monitor_.setAlertRules(std::move(rules));
}

void ProcessListView::requestAction(Kind kind, const ProcessNode& node, ProcessSignal signal)
{
    requestAction(kind, shownTarget(monitor_, node.row), signal);
}

void ProcessListView::requestGroupQuit(const ProcessNode& node, bool force)
{
    requestAction(force ? Kind::forceQuit : Kind::quit, shownTarget(monitor_, node.row));
}

void ProcessListView::requestAction(Kind kind, const ProcessTarget& target, ProcessSignal signal)
{
    confirmation_->request(target.request(kind, signal));
}

void ProcessListView::showAlertWhen(const std::string& app)
{
    // One sheet at a time: a new target replaces the one on screen.
    if (alertWhenSheet_) {
        alertWhenSheet_->disconnect(this);
        alertWhenSheet_->close();
    }
    alertWhen_ = AlertWhenTarget{app, AppAlertRule::Metric::memory};
    auto* sheet = new AlertWhenSheet(*alertWhen_, monitor_, alertNotifier, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    alertWhenSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this] { alertWhen_.reset(); });
    sheet->open();
}

QMenu* ProcessListView::makeContextMenu(const ProcessNode& node, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    // The menu keeps the process (or app group and its members) it opened
    // on: the list's nodes change, re-sort and regroup every tick.
    const ProcessTarget target = shownTarget(monitor_, node.row);
    const std::string name = node.row.sample.name;
    const QString qname = QString::fromStdString(name);
    const int32_t pid = node.id();
    auto add = [&](const QString& title, auto&& action) {
        QAction* a = menu->addAction(title);
        connect(a, &QAction::triggered, this, std::forward<decltype(action)>(action));
        return a;
    };
    if (node.group) {
        const std::string bundle = node.group->bundlePath;
        add(QStringLiteral("Inspect"), [this, pid] { inspect(pid); });
        add(QStringLiteral("Reveal in File Manager"), [this, bundle] { revealExecutable(bundle); });
        add(QStringLiteral("Copy Path"), [this, bundle] { copyText(QString::fromStdString(bundle)); });
        add(QStringLiteral("Alert When…"), [this, name] { showAlertWhen(name); });
        add(QStringLiteral("Never Alert About ") + qname, [this, name] { neverAlert(name); });
        menu->addSeparator();
        add(QStringLiteral("Quit ") + qname + QStringLiteral("…"), [this, target] { requestAction(Kind::quit, target); });
        add(QStringLiteral("Force Quit ") + qname + QStringLiteral("…"), [this, target] { requestAction(Kind::forceQuit, target); });
        return menu;
    }
    const auto& sample = node.row.sample;
    add(QStringLiteral("Inspect"), [this, pid] { inspect(pid); });
    if (sample.path) {
        const std::string path = *sample.path;
        add(QStringLiteral("Reveal in File Manager"), [this, path] { revealExecutable(path); });
        add(QStringLiteral("Copy Path"), [this, path] { copyText(QString::fromStdString(path)); });
    }
    add(QStringLiteral("Copy PID"), [this, pid] { copyPID(pid); });
    {
        // A helper's limit is its app's: the app counts all of its processes.
        const auto& names = monitor_.insights().appNames();
        const auto it = names.find(pid);
        const std::string app = it != names.end() ? it->second : name;
        add(QStringLiteral("Alert When…"), [this, app] { showAlertWhen(app); });
    }
    add(QStringLiteral("Never Alert About ") + qname, [this, name] { neverAlert(name); });
    menu->addSeparator();
    if (monitor_.isSuspended(pid)) {
        add(QStringLiteral("Resume"), [this, target] { requestAction(Kind::resume, target); });
    } else {
        QAction* suspend = add(QStringLiteral("Suspend…"), [this, target] { requestAction(Kind::suspend, target); });
        const auto refusal =
            ProcessSafety::suspendRefusal(pid, name, sample.path, ProcessSafety::runs(sample.kernelThread), sample.uid,
                                          monitor_.currentUID(), monitor_.ownPID());
        suspend->setEnabled(!refusal);
        if (refusal) suspend->setToolTip(QString::fromStdString(*refusal));
    }
    // What the operating system stands on, or Zentrol itself, is never offered.
    const auto runs = ProcessSafety::runs(sample.kernelThread);
    const auto quitRefusal = ProcessSafety::quitRefusal(pid, name, runs, monitor_.ownPID());
    for (const auto& [title, kind] : {std::pair{QStringLiteral("Quit…"), Kind::quit},
                                      std::pair{QStringLiteral("Force Quit…"), Kind::forceQuit}}) {
        QAction* quit = add(title, [this, target, kind] { requestAction(kind, target); });
        quit->setEnabled(!quitRefusal);
        if (quitRefusal) quit->setToolTip(QString::fromStdString(*quitRefusal));
    }
    QMenu* signalMenu = menu->addMenu(QStringLiteral("Send Signal"));
    const auto refusal = processSignalRefusal(pid, name, runs, sample.uid, monitor_.currentUID(), monitor_.ownPID());
    signalMenu->setEnabled(!refusal);
    signalMenu->setToolTipsVisible(true);
    if (refusal) signalMenu->menuAction()->setToolTip(QString::fromStdString(*refusal));
    for (ProcessSignal signal : EnumCases<ProcessSignal>::all) {
        QAction* a = signalMenu->addAction(QString::fromStdString(entryTitle(signal)));
        a->setEnabled(!ProcessSignalProfile::current().unavailableReason(signal));
        connect(a, &QAction::triggered, this, [this, target, signal] { requestAction(Kind::signal, target, signal); });
    }
    return menu;
}

void ProcessListView::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (endedHeaderRect().contains(at) && event->button() == Qt::LeftButton) {
        setEndedExpanded(!endedExpanded());
        return;
    }
    if (auto row = endedRowAt(at)) {
        select(*listedEnded()[static_cast<size_t>(*row)]);
        setFocus();
        return;
    }
    const auto index = lineAt(at);
    if (!index) return;
    const ProcessTreeLine& line = lines_[static_cast<size_t>(*index)];
    if (event->button() == Qt::LeftButton && line.node->children && !line.node->children->empty() &&
        ProcessRowPainter::disclosureRect(lineRect(*index), line.depth).contains(at)) {
        toggleExpanded(line.node->id());
        return;
    }
    select(*line.node);
    setFocus();
}

void ProcessListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    if (auto row = endedRowAt(at)) {
        select(*listedEnded()[static_cast<size_t>(*row)]);
        inspect(listedEnded()[static_cast<size_t>(*row)]->pid);
        return;
    }
    if (auto index = lineAt(at)) {
        const ProcessTreeLine& line = lines_[static_cast<size_t>(*index)];
        if (line.node->children && ProcessRowPainter::disclosureRect(lineRect(*index), line.depth).contains(at)) {
            toggleExpanded(line.node->id());
            return;
        }
        select(*line.node);
        inspect(line.node->id());
    }
}

void ProcessListView::contextMenuEvent(QContextMenuEvent* event)
{
    const auto index = lineAt(event->pos());
    if (!index) return;
    const ProcessNode& node = *lines_[static_cast<size_t>(*index)].node;
    select(node);
    QMenu* menu = makeContextMenu(node, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ProcessListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down: moveSelection(1); break;
    case Qt::Key_Up: moveSelection(-1); break;
    case Qt::Key_Right:
        if (auto pid = selection()) setExpanded(true, *pid);
        break;
    case Qt::Key_Left:
        if (auto pid = selection()) setExpanded(false, *pid);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onOpenInspector) onOpenInspector();
        break;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

bool ProcessListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        if (auto index = lineAt(help->pos())) {
            const ProcessListTheme theme = ProcessListTheme::of(this, settings_);
            text = ProcessRowPainter::helpAt(lineRect(*index), help->pos(), rowInputs(lines_[static_cast<size_t>(*index)]),
                                             cellContext(), theme);
        } else if (auto row = endedRowAt(help->pos())) {
            text = endedHelp(*listedEnded()[static_cast<size_t>(*row)], endedRowRect(*row), help->pos());
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), plainToolTip(text), viewport());
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool ProcessListView::scrollToPID(int32_t pid)
{
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        if (lines_[static_cast<size_t>(i)].node->id() != pid) continue;
        // The line's centre to the middle of the list, as far as the content reaches.
        const qreal top = lineRect(i).top() + verticalScrollBar()->value();
        const qreal h = lineRect(i).height();
        const int target = std::clamp(static_cast<int>(std::lround(top + h / 2 - viewport()->height() / 2.0)),
                                      verticalScrollBar()->minimum(), verticalScrollBar()->maximum());
        if (HalvoraEnvironment::of(this).reduceMotion || !isVisible()) {
            if (scrollAnimation_) scrollAnimation_->setValue(target);
            verticalScrollBar()->setValue(target);
            return true;
        }
        if (!scrollAnimation_) {
            scrollAnimation_ = new SoftAnimatedValue(verticalScrollBar()->value(), this);
            connect(scrollAnimation_, &SoftAnimatedValue::valueChanged, this,
                    [this](double value) { verticalScrollBar()->setValue(static_cast<int>(std::lround(value))); });
        } else if (!scrollAnimation_->isAnimating()) {
            scrollAnimation_->setValue(verticalScrollBar()->value());
        }
        scrollAnimation_->animateTo(target, SoftMotionCurve::springCurve({0.5, 0.85}));
        return true;
    }
    return false;
}

void ProcessListView::centrePendingSelection()
{
    if (!pendingCentre_ || !isVisible() || viewport()->height() <= 0) return;
    if (scrollToPID(*pendingCentre_)) pendingCentre_.reset();
}

int ProcessListView::scrollTarget() const
{
    if (scrollAnimation_ && scrollAnimation_->isAnimating()) return static_cast<int>(std::lround(scrollAnimation_->target()));
    return verticalScrollBar()->value();
}

}  // namespace zentrol
