#include "Zentrol/ProcessList/ProcessListHeader.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/ProcessList/ProcessListTheme.h"
#include "Zentrol/ProcessList/ProcessRowPainter.h"
#include "core/process/ProcessSorter.h"
#include "core/system/DisplayUnits.h"

namespace zentrol {

namespace {

using M = ProcessRowMetrics;

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QFont labelFont() { return ProcessListTheme::textFont(11, HalvoraFontWeight::semibold); }

}  // namespace

ProcessListHeader::ProcessListHeader(ProcessColumnStore& store, SettingsStore* settings, QWidget* parent)
    : QWidget(parent), store_(store), settings_(settings)
{
    setAcceptDrops(true);
    setMouseTracking(true);
    setFixedHeight(static_cast<int>(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&store_, &ProcessColumnStore::changed, this, qOverload<>(&QWidget::update));
}

QSize ProcessListHeader::sizeHint() const { return {600, static_cast<int>(height)}; }

void ProcessListHeader::setSort(ProcessSortKey key, bool ascending)
{
    if (key == sortKey_ && ascending == ascending_) return;
    sortKey_ = key;
    ascending_ = ascending;
    update();
}

void ProcessListHeader::setShownColumns(std::optional<std::vector<ProcessColumnID>> columns)
{
    if (columns == shown_) return;
    shown_ = std::move(columns);
    update();
}

std::vector<ProcessColumnID> ProcessListHeader::shownColumns() const
{
    return shown_ ? *shown_ : store_.layout().columns();
}

void ProcessListHeader::setTrailingMargin(int margin)
{
    if (margin == trailingMargin_) return;
    trailingMargin_ = margin;
    update();
}

void ProcessListHeader::sort(ProcessSortKey key)
{
    if (key == sortKey_) {
        ascending_ = !ascending_;
    } else {
        sortKey_ = key;
        ascending_ = defaultAscending(key);
    }
    update();
    emit sortRequested(sortKey_, ascending_);
}

bool ProcessListHeader::dropColumn(const QString& text, ProcessColumnID target)
{
    const auto dropped = fromRawValue<ProcessColumnID>(text.toStdString());
    if (!dropped || *dropped == target) return false;
    store_.moveColumn(*dropped, target);
    return true;
}

qreal ProcessListHeader::cellsLeft() const
{
    double total = 0;
    for (ProcessColumnID c : shownColumns()) total += store_.width(c);
    return width() - trailingMargin_ - M::outerInset - M::innerInset - total;
}

QRectF ProcessListHeader::cellRect(ProcessColumnID column) const
{
    qreal x = cellsLeft();
    for (ProcessColumnID c : shownColumns()) {
        const qreal w = store_.width(c);
        if (c == column) return {x, 0, w, height};
        x += w;
    }
    return {};
}

QRectF ProcessListHeader::nameRect() const
{
    const qreal left = M::outerInset + M::innerInset;
    return {left, 0, std::max<qreal>(0, cellsLeft() - left), height};
}

QRectF ProcessListHeader::chooserRect() const
{
    const QRectF name = nameRect();
    return {name.right() - 6 - 16, (height - 16) / 2, 16, 16};
}

std::optional<ProcessColumnID> ProcessListHeader::columnAt(const QPointF& point) const
{
    qreal x = cellsLeft();
    for (ProcessColumnID c : shownColumns()) {
        const qreal w = store_.width(c);
        if (point.x() >= x && point.x() < x + w) return c;
        x += w;
    }
    return std::nullopt;
}

std::optional<ProcessColumnID> ProcessListHeader::resizeStripAt(const QPointF& point) const
{
    qreal x = cellsLeft();
    for (ProcessColumnID c : shownColumns()) {
        if (point.x() >= x && point.x() < x + resizeStrip) return c;
        x += store_.width(c);
    }
    return std::nullopt;
}

void ProcessListHeader::paintEvent(QPaintEvent* event)
{
    const ProcessListTheme theme = ProcessListTheme::of(this, settings_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(rect(), theme.surface);
    p.fillRect(QRectF(0, height - 1, width(), 1), theme.stroke);
    // The top of the list's scroll bar lies over this strip, which is
    // painted again beneath the bar whenever the list's length changes: it
    // holds no label.
    const QRect strip(width() - trailingMargin_, 0, trailingMargin_, static_cast<int>(height));
    if (trailingMargin_ > 0 && strip.contains(event->region().boundingRect())) return;
    ++labelPaints_;

    const QFont font = labelFont();
    const QFontMetricsF fm(font);
    p.setFont(font);
    auto drawLabel = [&](const QRectF& box, const QString& title, std::optional<ProcessSortKey> key, Qt::Alignment align) {
        const bool sorted = key && *key == sortKey_;
        const qreal chevron = sorted ? 8 + 3 : 0;
        const qreal textWidth = std::min(fm.horizontalAdvance(title), std::max<qreal>(0, box.width() - chevron));
        const qreal total = textWidth + chevron;
        qreal x = box.left();
        if (align & Qt::AlignRight) x = box.right() - total;
        if (align & Qt::AlignHCenter) x = box.center().x() - total / 2;
        p.setPen(sorted ? theme.accentText : theme.textSecondary);
        p.drawText(QRectF(x, 0, textWidth, height), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(title, Qt::ElideRight, textWidth));
        if (sorted) {
            ProcessRowPainter::paintChevron(p, QRectF(x + textWidth + 3, (height - 8) / 2, 8, 8), ascending_ ? -90 : 90,
                                            theme.accent, 8);
        }
    };

    const QRectF name = nameRect();
    drawLabel(QRectF(40, 0, std::max<qreal>(0, name.right() - 40 - 28), height), QStringLiteral("Name"),
              ProcessSortKey::name, Qt::AlignLeft);
    ProcessRowPainter::paintSliders(p, chooserRect().adjusted(2, 2, -2, -2), theme.textSecondary);

    for (ProcessColumnID c : shownColumns()) {
        const QRectF box = cellRect(c);
        Qt::Alignment align = Qt::AlignRight;
        QRectF inner = box;
        if (isLeadingAligned(c)) {
            align = Qt::AlignLeft;
            inner.adjust(8, 0, 0, 0);
        } else if (c == ProcessColumnID::trend) {
            align = Qt::AlignHCenter;
        }
        drawLabel(inner, qs(shortTitle(c)), zentrol::sortKey(c), align);
    }
}

void ProcessListHeader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressPoint_ = event->position();
    pressed_.reset();
    resizing_.reset();
    if (chooserRect().contains(event->position())) {
        QMenu* menu = makeChooserMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(chooserRect().bottomLeft().toPoint()));
        return;
    }
    if (auto strip = resizeStripAt(event->position())) {
        resizing_ = strip;
        return;
    }
    pressed_ = columnAt(event->position());
    if (!pressed_ && nameRect().contains(event->position())) pressed_ = std::nullopt;
}

void ProcessListHeader::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        setCursor(resizeStripAt(event->position()) ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    if (resizing_) {
        if (!resizeStart_) resizeStart_ = store_.width(*resizing_);
        const double dx = event->position().x() - pressPoint_.x();
        store_.setWidth(*resizeStart_ - dx, *resizing_, false);
        return;
    }
    if (pressed_ && (event->position() - pressPoint_).manhattanLength() >= QApplication::startDragDistance()) {
        const ProcessColumnID column = *pressed_;
        pressed_.reset();
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setText(qs(rawValue(column)));
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction | Qt::CopyAction);
    }
}

void ProcessListHeader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (resizing_) {
        const ProcessColumnID column = *resizing_;
        resizing_.reset();
        resizeStart_.reset();
        store_.setWidth(store_.width(column), column, true);
        return;
    }
    const QPointF at = event->position();
    if (pressed_) {
        if (columnAt(at) == pressed_) {
            if (auto key = zentrol::sortKey(*pressed_)) sort(*key);
        }
    } else if (nameRect().contains(at) && !chooserRect().contains(at) && nameRect().contains(pressPoint_)) {
        sort(ProcessSortKey::name);
    }
    pressed_.reset();
}

void ProcessListHeader::leaveEvent(QEvent* event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}

void ProcessListHeader::addChooserItems(QMenu* menu)
{
    for (ProcessColumnID c : EnumCases<ProcessColumnID>::all) {
        QAction* action = menu->addAction(qs(title(c)));
        action->setCheckable(true);
        action->setChecked(store_.layout().contains(c));
        connect(action, &QAction::toggled, this, [this, c](bool on) { store_.setColumn(c, on); });
    }
    menu->addSeparator();
    QAction* reset = menu->addAction(QStringLiteral("Reset Columns"));
    reset->setEnabled(!store_.layout().isDefault());
    connect(reset, &QAction::triggered, this, [this] { store_.resetColumns(); });
}

QMenu* ProcessListHeader::makeChooserMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    addChooserItems(menu);
    return menu;
}

QMenu* ProcessListHeader::makeColumnMenu(ProcessColumnID column, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* left = menu->addAction(QStringLiteral("Move Left"));
    left->setEnabled(store_.layout().canMove(column, -1));
    connect(left, &QAction::triggered, this, [this, column] { store_.moveColumn(column, -1); });
    QAction* right = menu->addAction(QStringLiteral("Move Right"));
    right->setEnabled(store_.layout().canMove(column, 1));
    connect(right, &QAction::triggered, this, [this, column] { store_.moveColumn(column, 1); });
    QAction* hide = menu->addAction(QStringLiteral("Hide ") + qs(title(column)));
    connect(hide, &QAction::triggered, this, [this, column] { store_.hideColumn(column); });
    menu->addSeparator();
    addChooserItems(menu);
    return menu;
}

void ProcessListHeader::contextMenuEvent(QContextMenuEvent* event)
{
    const auto column = columnAt(event->pos());
    QMenu* menu = column ? makeColumnMenu(*column, this) : makeChooserMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void ProcessListHeader::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void ProcessListHeader::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasText() && columnAt(event->position())) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ProcessListHeader::dropEvent(QDropEvent* event)
{
    const auto target = columnAt(event->position());
    if (target && dropColumn(event->mimeData()->text(), *target)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

bool ProcessListHeader::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF at = help->pos();
        QString text;
        if (chooserRect().contains(at)) {
            text = QStringLiteral("Choose Columns");
        } else if (resizeStripAt(at)) {
            text = QStringLiteral("Drag to resize");
        } else if (auto column = columnAt(at)) {
            text = qs(zentrol::help(*column, DisplayUnits::current().cpu));
        } else if (nameRect().contains(at)) {
            text = QStringLiteral("Process or app name");
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), plainToolTip(text), this);
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace zentrol
