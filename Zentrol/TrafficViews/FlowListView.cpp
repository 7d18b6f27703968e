#include "Zentrol/TrafficViews/FlowListView.h"
#include "Zentrol/TrafficViews/RepeatQuestion.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/TrafficViews/FlowPresentation.h"
#include "Zentrol/TrafficViews/TrafficTheme.h"
#include "Zentrol/Views/HUDTheme.h"
#include "core/traffic/CurlExporter.h"
#include "halvora/HalvoraEnvironment.h"

namespace zentrol {

namespace {

using Role = TrafficTheme::Role;

struct Column {
    const char* title;
    int width;  // 0: takes the rest
    Qt::Alignment alignment;
};
constexpr Column columns[] = {
    {"", 14, Qt::AlignHCenter},      {"Method", 54, Qt::AlignLeft}, {"Status", 44, Qt::AlignLeft},
    {"Host · Path", 0, Qt::AlignLeft}, {"App", 90, Qt::AlignLeft},  {"Type", 44, Qt::AlignLeft},
    {"Size", 60, Qt::AlignRight},     {"Time", 56, Qt::AlignRight},
};
constexpr int spacing = 6;
constexpr int listInset = 6;
constexpr int rowInset = 6;

constexpr int fixedCellsWidth()
{
    int fixed = 0;
    for (const Column& c : columns) fixed += c.width;
    return fixed + spacing * static_cast<int>(std::size(columns) - 1);
}

// The address column of a row `width` wide.
qreal flexibleWidth(qreal width) { return std::max<qreal>(40, width - fixedCellsWidth()); }

// Column rectangles inside a row of `width` that starts at `x`.
std::vector<QRectF> layoutColumns(qreal x, qreal width, qreal top, qreal height)
{
    const qreal flexible = flexibleWidth(width);
    std::vector<QRectF> rects;
    for (const Column& c : columns) {
        const qreal w = c.width ? c.width : flexible;
        rects.emplace_back(x, top, w, height);
        x += w + spacing;
    }
    return rects;
}

QFont methodFont()
{
    HalvoraTypeSpec spec;
    spec.size = 11;
    spec.weight = HalvoraFontWeight::semibold;
    spec.design = HalvoraFontDesign::monospaced;
    spec.lineHeight = 15;
    return spec.font(1);
}

QFont rowFont()
{
    QFont font = TrafficTheme::font(HalvoraType::Style::subheadline);
    font.setFamily(HalvoraType::tabularFamily());
    return font;
}

void copyText(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(text));
}

// The column titles, in the margin above the viewport.
class ColumnHeader : public QWidget {
public:
    explicit ColumnHeader(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), TrafficTheme::color(Role::background, this));
        p.setFont(TrafficTheme::font(HalvoraType::Style::sectionLabel));
        p.setPen(TrafficTheme::color(Role::textTertiary, this));
        const int inset = listInset + rowInset;
        // Over the rows: as wide as the viewport, whatever the scroll bar takes.
        const int rowsWidth = static_cast<QAbstractScrollArea*>(parentWidget())->viewport()->width();
        const auto rects = layoutColumns(inset, rowsWidth - 2 * inset, 4, height() - 8);
        for (size_t i = 0; i < std::size(columns); ++i)
            p.drawText(rects[i], static_cast<int>(columns[i].alignment | Qt::AlignVCenter), columns[i].title);
    }
};

}  // namespace

int FlowListView::fixedColumnsWidth() { return fixedCellsWidth() + 2 * (listInset + rowInset); }

FlowListView::FlowListView(TrafficInspectorStore& store, QWidget* parent) : QAbstractScrollArea(parent), store_(store)
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setViewportMargins(0, headerHeight, 0, 0);
    setMinimumWidth(380);
    header_ = new ColumnHeader(this);
    viewport()->setAutoFillBackground(false);
    const auto redraw = [this] { viewport()->update(); update(); };
    connect(&store_, &TrafficInspectorStore::flowsChanged, this, &FlowListView::reload);
    connect(&store_, &TrafficInspectorStore::filterChanged, this, &FlowListView::reload);
    connect(&store_, &TrafficInspectorStore::selectionChanged, this, redraw);
    connect(&store_, &TrafficInspectorStore::pausedChanged, this, redraw);
    // The density (and with it the row height) may change.
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
            &HalvoraEnvironmentNotifier::changed, this, [this] {
                updateScrollRange();
                viewport()->update();
            });
    reload();
}

int FlowListView::rowHeight() const
{
    return HUDTheme::of(this).density == HUDDensity::compact ? compactRowHeight : regularRowHeight;
}

int FlowListView::addressWidth() const
{
    return static_cast<int>(flexibleWidth(viewport()->width() - 2 * (listInset + rowInset)));
}

void FlowListView::reload()
{
    shown_ = store_.filter().apply(store_.flows().flows());
    updateScrollRange();
    const std::optional<int64_t> last = shown_.empty() ? std::nullopt : std::optional(shown_.back().id);
    if (last != lastShownID_) {
        lastShownID_ = last;
        if (last && !store_.selection()) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
    viewport()->update();
    header_->update();
}

void FlowListView::updateScrollRange()
{
    const int content = static_cast<int>(shown_.size()) * (rowHeight() + rowSpacing);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight());
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void FlowListView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    header_->setGeometry(0, 0, width(), headerHeight);
    header_->update();
}

void FlowListView::scrollContentsBy(int, int) { viewport()->update(); }

QRect FlowListView::rowRect(size_t row) const
{
    const int top = static_cast<int>(row) * (rowHeight() + rowSpacing) - verticalScrollBar()->value();
    return {listInset, top, viewport()->width() - 2 * listInset, rowHeight()};
}

std::optional<size_t> FlowListView::rowAt(QPoint point) const
{
    const int y = point.y() + verticalScrollBar()->value();
    if (y < 0) return std::nullopt;
    const auto row = static_cast<size_t>(y / (rowHeight() + rowSpacing));
    if (row >= shown_.size() || !rowRect(row).contains(point)) return std::nullopt;
    return row;
}

std::vector<PaintedElement> FlowListView::paintedElements() const
{
    std::vector<PaintedElement> rows;
    const auto selection = store_.selection();
    const QPoint origin = viewport()->geometry().topLeft();
    const int first = std::max(0, verticalScrollBar()->value() / (rowHeight() + rowSpacing));
    for (size_t row = static_cast<size_t>(first); row < shown_.size(); ++row) {
        const QRect r = rowRect(row);
        if (r.top() > viewport()->height()) break;
        const ProxyFlow& flow = shown_[row];
        PaintedElement element;
        element.rect = r.translated(origin);
        element.role = QAccessible::ListItem;
        element.name = QString::fromStdString(FlowPresentation::accessibleText(flow));
        element.selected = selection == flow.id;
        rows.push_back(std::move(element));
    }
    return rows;
}

void FlowListView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(viewport()->rect(), TrafficTheme::color(Role::background, this));
    if (shown_.empty()) return;
    const int first = verticalScrollBar()->value() / (rowHeight() + rowSpacing);
    const auto selection = store_.selection();
    for (size_t row = static_cast<size_t>(first); row < shown_.size(); ++row) {
        const QRect r = rowRect(row);
        if (r.top() > viewport()->height()) break;
        const ProxyFlow& flow = shown_[row];
        paintRow(painter, flow, r, selection == flow.id, store_.paused().contains(flow.id));
    }
}

void FlowListView::paintRow(QPainter& painter, const ProxyFlow& flow, QRectF rect, bool selected, bool paused)
{
    namespace P = FlowPresentation;
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(rect, 4, 4);
        QColor fill = TrafficTheme::color(Role::accent, this);
        fill.setAlphaF(0.16f);
        painter.fillPath(path, fill);
    }
    const auto cells = layoutColumns(rect.left() + rowInset, rect.width() - 2 * rowInset, rect.top(), rect.height());
    const QColor secondary = TrafficTheme::color(Role::textSecondary, this);
    const QFont font = rowFont();
    const QFontMetricsF metrics(font);
    const auto text = [&](const QRectF& cell, const QString& value, const QColor& color, Qt::Alignment alignment,
                          const QFont& f) {
        painter.setFont(f);
        painter.setPen(color);
        const QString elided = QFontMetricsF(f).elidedText(value, Qt::ElideRight, cell.width());
        painter.drawText(cell, static_cast<int>(alignment | Qt::AlignVCenter), elided);
    };

    const P::StateMark mark = P::stateMark(flow, paused);
    if (!mark.symbol.empty())
        TrafficTheme::paintSymbol(painter, QString::fromStdString(mark.symbol), cells[0], 10,
                                  TrafficTheme::tone(mark.tone, this));
    QString method = QString::fromStdString(flow.request->method).toUpper();
    text(cells[1], method, secondary, Qt::AlignLeft, methodFont());
    text(cells[2], QString::fromStdString(P::statusText(flow)), TrafficTheme::tone(P::statusTone(flow), this),
         Qt::AlignLeft, font);

    // Host, then path, cut in the middle so both ends stay visible.
    const auto [host, path] = P::hostPath(flow);
    const QString hostText = QString::fromStdString(host);
    const QString pathText = QString::fromStdString(path);
    const QRectF address = cells[3];
    const qreal full = metrics.horizontalAdvance(hostText + pathText);
    painter.setFont(font);
    QString head = hostText;
    QString tail = pathText;
    if (full > address.width()) {
        const QString elided = metrics.elidedText(hostText + pathText, Qt::ElideMiddle, address.width());
        // The part of the elided text that is host keeps the host's colour.
        const int ellipsis = static_cast<int>(elided.indexOf(QChar(0x2026)));
        const int hostChars = ellipsis >= 0 ? std::min<int>(static_cast<int>(hostText.size()), ellipsis)
                                            : static_cast<int>(hostText.size());
        head = elided.left(hostChars);
        tail = elided.mid(hostChars);
    }
    const qreal headWidth = metrics.horizontalAdvance(head);
    painter.setPen(TrafficTheme::color(Role::text, this));
    painter.drawText(QRectF(address.left(), address.top(), headWidth + 1, address.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, head);
    painter.setPen(secondary);
    painter.drawText(QRectF(address.left() + headWidth, address.top(), address.width() - headWidth, address.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, tail);
    text(cells[4], QString::fromStdString(P::appText(flow)), secondary, Qt::AlignLeft, font);
    text(cells[5], QString::fromStdString(P::typeText(flow)), secondary, Qt::AlignLeft, font);
    text(cells[6], QString::fromStdString(P::sizeText(flow)), secondary, Qt::AlignRight, font);
    text(cells[7], QString::fromStdString(P::timeText(flow)), secondary, Qt::AlignRight, font);
}

void FlowListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    if (const auto row = rowAt(event->position().toPoint())) store_.setSelection(shown_[*row].id);
}

void FlowListView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Mouse) {
        const auto selection = store_.selection();
        const auto selected = std::find_if(shown_.begin(), shown_.end(),
                                           [&](const ProxyFlow& flow) { return selection == flow.id; });
        if (selected == shown_.end()) return;
        const auto row = static_cast<size_t>(selected - shown_.begin());
        const QRect rect = rowRect(row);
        if (!viewport()->rect().intersects(rect)) return;
        openMenu(row, viewport()->mapToGlobal(rect.bottomLeft()));
        return;
    }
    // A mouse request reaches here through the viewport, already in its coordinates.
    if (const auto row = rowAt(event->pos())) openMenu(*row, event->globalPos());
}

void FlowListView::openMenu(size_t row, QPoint globalPos)
{
    QMenu* menu = makeMenu(shown_[row], this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

QMenu* FlowListView::makeMenu(const ProxyFlow& flow, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const bool running = store_.phase() == TrafficInspectorStore::Phase::running;
    for (const auto& item : RuleEdits::flowMenu(flow, running)) {
        if (item.action == RuleEdits::MenuItem::Action::divider) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.title));
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this,
                [this, flow, a = item.action] { perform(store_, flow, a, this); });
    }
    return menu;
}

void FlowListView::perform(TrafficInspectorStore& store, const ProxyFlow& flow, RuleEdits::MenuItem::Action action,
                           QWidget* parent)
{
    using A = RuleEdits::MenuItem::Action;
    switch (action) {
    case A::togglePin: store.togglePinned(flow.id); break;
    case A::copyURL: copyText(flow.displayURL()); break;
    case A::copyCurl: copyText(CurlExporter::command(flow)); break;
    case A::repeat: RepeatQuestion::repeat(store, flow, parent); break;
    case A::exportHAR: store.exportHAR(std::vector<ProxyFlow>{flow}); break;
    case A::divider: break;
    case A::addToSSLProxying: store.setRules(RuleEdits::addToSSLProxying(store.rules(), flow)); break;
    case A::blockHost: store.setRules(RuleEdits::blockHost(store.rules(), flow)); break;
    case A::addBreakpoint: store.setRules(RuleEdits::addBreakpoint(store.rules(), flow)); break;
    }
}

}  // namespace zentrol
