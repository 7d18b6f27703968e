#include "Zentrol/MainWindow/CommandPaletteView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>


#include "Zentrol/Common/QtText.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/ProcessList/FilterFactsProvider.h"
#include "Zentrol/ProcessList/FloatingPalette.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/ViewSymbol.h"
#include "core/commands/PaletteEngine.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/HalvoraType.h"
#include "halvora/SoftSurface.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {

namespace {


QColor commandPaletteViewFaded(QColor c, qreal opacity)
{
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

QFont commandPaletteViewTitleFont()
{
    HalvoraTypeSpec spec;
    spec.size = 13;
    spec.weight = HalvoraFontWeight::medium;
    spec.lineHeight = 18;
    return spec.font(1);
}

QFont queryFont()
{
    HalvoraTypeSpec spec;
    spec.size = 17;
    spec.lineHeight = 22;
    spec.tracking = -0.1;
    return spec.font(1);
}

constexpr int listInset = 6;
constexpr int rowSpacing = 2;

// The result rows, painted; the pointer highlights the row it is over and
// a click runs it.
class ResultList : public QWidget {
public:
    explicit ResultList(CommandPaletteView* palette) : QWidget(palette), palette_(palette) { setMouseTracking(true); }

    int rowAt(QPoint point) const
    {
        for (int i = 0; i < static_cast<int>(palette_->results().size()); ++i)
            if (rect(i).contains(point)) return i;
        return -1;
    }
    QRect rect(int index) const
    {
        return {listInset, listInset + index * (CommandPaletteView::rowHeight + rowSpacing), width() - 2 * listInset,
                CommandPaletteView::rowHeight};
    }
    QSize sizeHint() const override
    {
        const int n = static_cast<int>(palette_->results().size());
        if (n == 0) return {CommandPaletteView::paletteWidth, 14 * 2 + 18};
        return {CommandPaletteView::paletteWidth,
                2 * listInset + n * CommandPaletteView::rowHeight + (n - 1) * rowSpacing};
    }
    // As tall as its rows: the scroll area scrolls what its height leaves out.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HUDTheme theme = HUDTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& results = palette_->results();
        if (results.empty()) {
            p.setFont(commandPaletteViewTitleFont());
            p.setPen(theme.textTertiary());
            p.drawText(QRect(14, 14, width() - 28, 18), Qt::AlignLeft | Qt::AlignVCenter, localized("No match"));
            return;
        }
        const QFont title = commandPaletteViewTitleFont();
        const QFont subtitle = theme.numberFont(HalvoraType::Style::subheadline);
        for (int i = 0; i < static_cast<int>(results.size()); ++i) {
            const PaletteResult& result = results[static_cast<size_t>(i)];
            const bool lit = i == palette_->highlighted();
            const QRect r = rect(i);
            if (lit) {
                p.setPen(Qt::NoPen);
                p.setBrush(commandPaletteViewFaded(theme.accent(), 0.14));
                p.drawRoundedRect(QRectF(r), 8, 8);
            }
            int x = r.left() + 10;
            ViewSymbol::paint(p, qtText(result.systemImage), QRectF(x, r.top(), 18, r.height()), 13,
                              lit ? theme.accent() : theme.textSecondary());
            x += 18 + 10;
            int right = r.right() - 10;
            if (lit) {
                ViewSymbol::paint(p, QStringLiteral("return"), QRectF(right - 12, r.top(), 12, r.height()), 10,
                                  theme.accent(), true);
                right -= 12 + 10;
            }
            const QString sub = localized(result.subtitle);
            const QString titleText = localized(result.title);
            // Measured with the painter's fonts: they are what is drawn.
            p.setFont(title);
            const QFontMetrics titleMetrics = p.fontMetrics();
            p.setFont(subtitle);
            const QFontMetrics subMetrics = p.fontMetrics();
            // Advances are rounded: two spare pixels keep a text that fits
            // from being elided. The detail takes what a short title leaves, and never less than
            // half the row when both are long.
            const int available = right - x - 10;
            const int titleNeed = titleMetrics.horizontalAdvance(titleText);
            const int subWidth =
                std::min(subMetrics.horizontalAdvance(sub) + 2, std::max(available / 2, available - titleNeed));
            p.setFont(subtitle);
            p.setPen(theme.textTertiary());
            p.drawText(QRect(right - subWidth, r.top(), subWidth, r.height()), Qt::AlignRight | Qt::AlignVCenter,
                       subMetrics.elidedText(sub, Qt::ElideRight, subWidth));
            const int titleRight = right - subWidth - (subWidth > 0 ? 10 : 0);
            p.setFont(title);
            p.setPen(theme.text());
            p.drawText(QRect(x, r.top(), titleRight - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       titleMetrics.elidedText(titleText, Qt::ElideRight, titleRight - x));
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // One selection: the pointer moves the keyboard's highlight.
        const int row = rowAt(event->position().toPoint());
        if (row >= 0) palette_->highlightRow(row);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        const int row = rowAt(event->position().toPoint());
        if (row >= 0) palette_->clickRow(row);
    }

private:
    CommandPaletteView* palette_;
};

}  // namespace

// --- CommandPaletteView ------------------------------------------------------------

CommandPaletteView::CommandPaletteView(ProcessMonitor& monitor, ZentrolNavigation& navigation,
                                       std::function<void()> openSettings, const QString& query, QWidget* parent)
    : QWidget(parent), monitor_(monitor), navigation_(navigation), openSettings_(std::move(openSettings))
{
    setFixedWidth(paletteWidth);
    setAttribute(Qt::WA_TranslucentBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* queryRow = new QWidget(this);
    queryRow->setFixedHeight(22 + 2 * 14);
    auto* queryLayout = new QHBoxLayout(queryRow);
    queryLayout->setContentsMargins(14 + 18 + 10, 14, 14, 14);
    field_ = new QLineEdit(queryRow);
    field_->setFrame(false);
    field_->setFont(queryFont());
    field_->setPlaceholderText(localized("Type a command — kill node, show port 5432, go to GPU…"));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setText(query);
    field_->installEventFilter(this);
    queryLayout->addWidget(field_);
    column->addWidget(queryRow);
    column->addSpacing(1);  // the hairline

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    halvoraScrollBars(scroll_);
    list_ = new ResultList(this);
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    column->addWidget(scroll_);

    confirmation_ = new SignalConfirmation(monitor_, this);
    // Answered and any failure dismissed: the palette's work is done.
    connect(confirmation_, &SignalConfirmation::changed, this, [this] {
        if (!confirmation_->pending() && !confirmation_->errorMessage()) close();
    });

    connect(field_, &QLineEdit::textChanged, this, [this] {
        highlighted_ = 0;
        reload();
        scroll_->verticalScrollBar()->setValue(0);
    });
    const auto reloadWhenIdle = [this] {
        if (!confirmation_->pending() && !confirmation_->errorMessage()) reload(true);
    };
    auto* onScreen = refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, reloadWhenIdle);
    connect(&FilterFactsProvider::shared(), &FilterFactsProvider::factsChanged, onScreen, &ShownRefresh::request);
    reload();
    field_->setFocus();
}

CommandPaletteView::~CommandPaletteView() { FilterFactsProvider::shared().run({}, monitor_, this); }

void CommandPaletteView::setQuery(const QString& query) { field_->setText(query); }

void CommandPaletteView::reload(bool keepHighlight)
{
    // A tick re-ranks the results under the user's highlight: it stays on
    // the result the user moved it to, not on the place it had.
    std::optional<std::string> highlightedID;
    if (keepHighlight && highlighted_ >= 0 && highlighted_ < static_cast<int>(results_.size()))
        highlightedID = results_[static_cast<size_t>(highlighted_)].id();
    const std::string text = field_->text().toStdString();
    const PaletteIntent intent = PaletteEngine::parse(text);
    shownTargets_.clear();
    if (std::holds_alternative<PaletteIntent::Filter>(intent.value)) {
        const ProcessFilterQuery parsed(text);
        // The same facts the process list filters with (ports, unsigned and Intel code, …),
        // gathered for these words while the palette shows them, or "No match" would be all
        // it could say when the search field never asked for them.
        FilterFactsProvider& provider = FilterFactsProvider::shared();
        provider.run(parsed.needs(), monitor_, this);
        results_ = PaletteEngine::filterResults(text, monitor_.rows(), provider.facts(parsed, monitor_), resultLimit);
    } else {
        FilterFactsProvider::shared().run({}, monitor_, this);
        results_ = PaletteEngine::results(text, monitor_.paletteProcesses(), resultLimit);
    }
    // Keep the identity of every process the list shows, as it was sampled.
    for (const PaletteResult& result : results_) {
        int32_t pid = 0;
        if (const auto* p = std::get_if<PaletteAction::Process>(&result.action.value)) pid = p->pid;
        else if (const auto* s = std::get_if<PaletteAction::Signal>(&result.action.value)) pid = s->pid;
        else continue;
        if (const ProcessRow* row = monitor_.row(pid)) shownTargets_[pid] = ProcessTarget::ofRow(*row);
    }
    if (highlightedID) {
        // One that is no longer listed leaves the highlight past the end, as
        // a shortened list does: Return can't fall on whatever took its
        // place, and Down or Up moves to the last row.
        highlighted_ = static_cast<int>(results_.size());
        for (size_t i = 0; i < results_.size(); ++i)
            if (results_[i].id() == *highlightedID) highlighted_ = static_cast<int>(i);
    }
    layoutContents();
    // A tick that moved the highlighted result keeps it in view.
    if (keepHighlight) showHighlighted();
}

void CommandPaletteView::layoutContents()
{
    list_->updateGeometry();
    const int wanted = list_->sizeHint().height();
    scroll_->setFixedHeight(std::min(wanted, listMaxHeight));
    // The list takes its new height now, so the rows can be scrolled to at once.
    list_->resize(list_->width(), wanted);
    list_->update();
    adjustSize();
    update();
}

void CommandPaletteView::showHighlighted()
{
    if (highlighted_ < 0 || highlighted_ >= static_cast<int>(results_.size())) return;
    const QRect r = static_cast<ResultList*>(list_)->rect(highlighted_);
    scroll_->ensureVisible(r.center().x(), r.center().y(), 0, r.height() / 2 + listInset);
}

bool CommandPaletteView::rowShown(int index) const
{
    if (index < 0 || index >= static_cast<int>(results_.size())) return false;
    // The list's visible stretch: as tall as the area it was given, from
    // where it is scrolled to (known before the palette is first laid out).
    const int middle = static_cast<ResultList*>(list_)->rect(index).center().y();
    const int top = scroll_->verticalScrollBar()->value();
    return middle >= top && middle < top + scroll_->maximumHeight();
}

void CommandPaletteView::highlightRow(int index)
{
    if (index < 0 || index >= static_cast<int>(results_.size()) || index == highlighted_) return;
    highlighted_ = index;
    list_->update();
}

QRect CommandPaletteView::rowRect(int index) const
{
    const QRect r = static_cast<ResultList*>(list_)->rect(index);
    return QRect(list_->mapTo(this, r.topLeft()), r.size());
}

void CommandPaletteView::moveHighlight(int delta)
{
    const int count = static_cast<int>(results_.size());
    if (delta > 0) highlighted_ = std::min(highlighted_ + 1, count - 1);
    else highlighted_ = std::max(highlighted_ - 1, 0);
    list_->update();
    showHighlighted();
}

void CommandPaletteView::clickRow(int index)
{
    if (index < 0 || index >= static_cast<int>(results_.size())) return;
    highlighted_ = index;
    list_->update();
    run(results_[static_cast<size_t>(index)].action);
}

std::optional<PendingSignal> CommandPaletteView::pendingFor(const PaletteAction& action) const
{
    using Kind = PendingSignal::Kind;
    Kind kind = Kind::quit;
    ProcessSignal signal = ProcessSignal::hangup;
    int32_t pid = 0;
    std::string name;
    if (const auto* p = std::get_if<PaletteAction::Process>(&action.value)) {
        switch (p->verb) {
        case PaletteVerb::quit: kind = Kind::quit; break;
        case PaletteVerb::forceQuit: kind = Kind::forceQuit; break;
        case PaletteVerb::suspend: kind = Kind::suspend; break;
        case PaletteVerb::resume: kind = Kind::resume; break;
        case PaletteVerb::inspect: return std::nullopt;
        }
        pid = p->pid;
        name = p->name;
    } else if (const auto* s = std::get_if<PaletteAction::Signal>(&action.value)) {
        kind = Kind::signal;
        signal = s->signal;
        pid = s->pid;
        name = s->name;
    } else {
        return std::nullopt;
    }
    // The start time of the row the palette listed, never a fresh reading:
    // a pid reused since then must not receive the action, and one without
    // a start time is refused when confirmed.
    ProcessTarget target{pid, std::nullopt, std::move(name), {}, false};
    if (const auto shown = shownTargets_.find(pid); shown != shownTargets_.end()) {
        target.startTime = shown->second.startTime;
        target.runs = shown->second.runs;
    }
    target.isGUIApp = monitor_.runningApps().contains(pid);
    return target.request(kind, signal);
}

void CommandPaletteView::runHighlighted()
{
    if (highlighted_ < 0 || highlighted_ >= static_cast<int>(results_.size())) return;
    // Only what the user sees: a highlight scrolled away is brought back first.
    if (!rowShown(highlighted_)) {
        showHighlighted();
        return;
    }
    run(results_[static_cast<size_t>(highlighted_)].action);
}

void CommandPaletteView::run(const PaletteAction& action)
{
    if (std::optional<PendingSignal> pending = pendingFor(action)) {
        confirmation_->request(std::move(*pending));
        return;
    }
    if (const auto* p = std::get_if<PaletteAction::Process>(&action.value)) {
        navigation_.setSection(ZentrolSection::processes);
        navigation_.setSelection(p->pid);
        navigation_.setShowInspector(true);
    } else if (const auto* port = std::get_if<PaletteAction::Port>(&action.value)) {
        navigation_.setSection(ZentrolSection::ports);
        navigation_.setPortQuery(std::to_string(port->port));
    } else if (const auto* go = std::get_if<PaletteAction::Go>(&action.value)) {
        if (go->destination == PaletteDestination::settings) {
            if (openSettings_) openSettings_();
        } else {
            navigation_.go(go->destination);
        }
    }
    close();
}

void CommandPaletteView::close()
{
    field_->clear();
    navigation_.setShowPalette(false);
}

bool CommandPaletteView::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+K again closes the palette rather than deleting to the end of the line.
    if (watched == field_ && event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_K)) {
        event->ignore();
        return true;
    }
    // The wheel scrolls the list under a resting pointer: the row it then
    // rests on is the one highlighted, as a move there would make it.
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QCoreApplication::sendEvent(scroll_->verticalScrollBar(), wheel);
        const QPoint at = list_->mapFrom(scroll_->viewport(), wheel->position().toPoint());
        highlightRow(static_cast<ResultList*>(list_)->rowAt(at));
        return true;
    }
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: runHighlighted(); return true;
        case Qt::Key_Down: moveHighlight(1); return true;
        case Qt::Key_Up: moveHighlight(-1); return true;
        case Qt::Key_Escape: close(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPaletteView::paintEvent(QPaintEvent*)
{
    const HUDTheme theme = HUDTheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(theme.stroke(), theme.hairline()));
    p.setBrush(theme.surface());
    p.drawRoundedRect(card, FloatingPalette::contentCornerRadius, FloatingPalette::contentCornerRadius);
    const int queryHeight = 22 + 2 * 14;
    ViewSymbol::paint(p, QStringLiteral("command"), QRectF(14, 0, 18, queryHeight), 14, theme.accent());
    p.fillRect(QRectF(0, queryHeight, width(), theme.hairline()), theme.stroke());
    QPalette colors = field_->palette();
    colors.setColor(QPalette::Text, theme.text());
    colors.setColor(QPalette::PlaceholderText, theme.textTertiary());
    colors.setColor(QPalette::Base, Qt::transparent);
    if (colors != field_->palette()) field_->setPalette(colors);
}

// --- PaletteOverlay ----------------------------------------------------------------

PaletteOverlay::PaletteOverlay(CommandPaletteView* palette, ZentrolNavigation& navigation, QWidget* window)
    : QWidget(window), palette_(palette), navigation_(navigation)
{
    palette_->setParent(this);
    palette_->installEventFilter(this);
    setGeometry(window->rect());
    place();
}

qreal PaletteOverlay::dimOpacity() const { return HalvoraEnvironment::of(this).isDark() ? 0.45 : 0.18; }

void PaletteOverlay::place()
{
    const int w = std::min(CommandPaletteView::paletteWidth, std::max(0, width() - 32));
    palette_->setFixedWidth(w);
    palette_->adjustSize();
    palette_->move((width() - w) / 2, 70);
}

void PaletteOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(dimOpacity())));
    // A soft shadow under the card.
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(palette_->geometry());
    for (int i = 6; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(0, 0, 0, 0.035f));
        p.drawRoundedRect(card.adjusted(-i * 2, -i + 6, i * 2, i * 2 + 6), 22 + i * 2, 22 + i * 2);
    }
}

void PaletteOverlay::mousePressEvent(QMouseEvent* event)
{
    if (!palette_->geometry().contains(event->position().toPoint())) navigation_.setShowPalette(false);
}

void PaletteOverlay::resizeEvent(QResizeEvent*) { place(); }

bool PaletteOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == palette_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        if (event->type() == QEvent::LayoutRequest) place();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zentrol
