#include "Zentrol/Overview/OverviewView.h"

#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Hardware/HealthAnnouncing.h"
#include "Zentrol/Hardware/KeepingAwakeViews.h"
#include "Zentrol/Hardware/PowerAssertionStore.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/Overview/OverviewPanels.h"
#include "Zentrol/Overview/OverviewStyle.h"
#include "Zentrol/Overview/OverviewTile.h"
#include "Zentrol/Overview/ShareCard.h"
#include "Zentrol/Overview/TileDetailView.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Views/Localized.h"
#include "platform/linux/PlistSettingsStore.h"
#include "Zentrol/Live/StoredDataNotices.h"
#include "Zentrol/Views/StoredDataBanner.h"
#include "services/SamplerDemandBoard.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {
namespace {

// Shows `widget` with a short fade, or at once under reduce motion.
void fadeIn(QWidget* widget)
{
    if (HudTheme::of(widget).reduceMotion) return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", widget);
    fade->setDuration(220);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(fade, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// The page's background: the window's colour.
class PageBackground : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), HudTheme::of(this).background);
    }
};

}  // namespace

// --- TileGrid ------------------------------------------------------------------------

TileGrid::TileGrid(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool TileGrid::compact() const { return HudTheme::of(this).compact; }

int TileGrid::columns(qreal width, bool compact)
{
    const qreal minimum = compact ? 180 : 210;
    const qreal gap = compact ? 8 : 12;
    return std::max(1, static_cast<int>(std::floor((width + gap) / (minimum + gap))));
}

void TileGrid::setTiles(std::vector<OverviewTile*> tiles)
{
    tiles_ = std::move(tiles);
    for (auto* tile : tiles_) tile->setParent(this);
    place();
    updateGeometry();
}

int TileGrid::heightForWidth(int width) const
{
    const HudTheme theme = HudTheme::of(this);
    const int n = columns(width, theme.compact);
    const auto rows = static_cast<int>((tiles_.size() + static_cast<size_t>(n) - 1) / static_cast<size_t>(n));
    if (rows == 0) return 0;
    return static_cast<int>(rows * theme.dense(148, 118) + (rows - 1) * theme.dense(12, 8));
}

QSize TileGrid::sizeHint() const { return QSize(680, heightForWidth(680)); }
QSize TileGrid::minimumSizeHint() const { return QSize(180, heightForWidth(180)); }

void TileGrid::resizeEvent(QResizeEvent*) { place(); }

void TileGrid::place()
{
    const HudTheme theme = HudTheme::of(this);
    const int n = columns(width(), theme.compact);
    const qreal gap = theme.dense(12, 8);
    const qreal height = theme.dense(148, 118);
    const qreal cell = (width() - gap * (n - 1)) / n;
    for (size_t i = 0; i < tiles_.size(); ++i) {
        const int row = static_cast<int>(i) / n;
        const int column = static_cast<int>(i) % n;
        const qreal x = column * (cell + gap);
        tiles_[i]->setGeometry(QRect(static_cast<int>(std::round(x)), static_cast<int>(row * (height + gap)),
                                     static_cast<int>(std::round(x + cell) - std::round(x)), static_cast<int>(height)));
        tiles_[i]->show();
    }
}

// --- HealthHeadline ------------------------------------------------------------------

HealthHeadline::HealthHeadline(OverviewContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    copy_ = new HudButton("doc.on.doc", QString(), this);
    copy_->setObjectName("copy-diagnosis");
    copy_->setToolTip(localized("Copy Diagnosis"));
    copy_->setAccessibleName(localized("Copy Diagnosis"));
    connect(copy_, &HudButton::clicked, this, &HealthHeadline::copyDiagnosis);
    share_ = new ShareCardMenu(context, this);
}

QSize HealthHeadline::sizeHint() const { return QSize(400, 40); }

QString HealthHeadline::displayText(const HealthDiagnosis& diagnosis, const TimelineState& state)
{
    QString text = QString::fromStdString(diagnosis.sentence);
    // A recorded moment says when it was.
    if (state.isReplaying() && state.replayMoment && state.replayMoment->sample) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(
            static_cast<qint64>(state.replayMoment->sample->date.timeIntervalSince1970() * 1000));
        text = "At " + QLocale().toString(when.time(), QLocale::ShortFormat) + ": " + text;
    }
    return text;
}

void HealthHeadline::refresh(const TimelineState& state)
{
    const HealthDiagnosis diagnosis = healthLine(context_.monitor, state);
    sentence_ = displayText(diagnosis, state);
    level_ = diagnosis.level;
    tile_ = diagnosis.tile();
    replaying_ = state.isReplaying();
    focusPID_.reset();
    if (diagnosis.focusApp && diagnosis.focusApp->rowID) focusPID_ = *diagnosis.focusApp->rowID;
    setCursor(tile_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const QString tileName = tile_ ? QString::fromLatin1(title(*tile_).data()) : QString();
    // The sentence and its help are looked up whole, so a translation can reorder them.
    const std::string english = sentence_.toStdString();
    shown_ = localized(english);
    setToolTip(localized(tile_ ? english + " Show " + std::string(title(*tile_)) + " details." : english));
    setAccessibleName(shown_);
    setAccessibleDescription(tile_ ? localizedFormat("Shows %1 details", {tileName}) : QString());
    update();
}

QRectF HealthHeadline::sentenceRect() const
{
    const qreal left = 12 + 9 + 10;
    return QRectF(left, 0, copy_->x() - 10 - left, height());
}

void HealthHeadline::copyDiagnosis() { HardwareStore::copyDiagnosis(context_.monitor, sentence_); }

void HealthHeadline::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const HudTheme theme = HudTheme::of(this);
    paintCard(painter, QRectF(rect()), 12, theme);
    paintStatusMark(painter, QPointF(12 + 4.5, height() / 2.0), 9, level_, theme);
    paintElided(painter, sentenceRect(), shown_, hudFont(HalvoraType::Style::headline),
                tile_ ? theme.text : theme.textSecondary);
}

void HealthHeadline::resizeEvent(QResizeEvent*)
{
    const QSize share = share_->sizeHint();
    const QSize copy = copy_->sizeHint();
    const int right = width() - 12;
    share_->setGeometry(right - share.width(), (height() - share.height()) / 2, share.width(), share.height());
    copy_->setGeometry(share_->x() - 10 - copy.width(), (height() - copy.height()) / 2, copy.width(), copy.height());
}

void HealthHeadline::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !tile_ || !sentenceRect().contains(event->position())) return;
    // Live, the app it names is selected first; a replayed moment's pid may name another process now.
    if (focusPID_ && !replaying_) context_.navigation.setSelection(*focusPID_, context_.monitor.startTime(*focusPID_));
    emit open(*tile_);
}

void HealthHeadline::contextMenuEvent(QContextMenuEvent* event)
{
    if (!sentenceRect().contains(event->pos())) return;
    // No nested event loop: the page refreshes on every tick while it is open.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(localized("Copy Diagnosis"), this, &HealthHeadline::copyDiagnosis);
    menu->popup(event->globalPos());
}

// --- OverviewView --------------------------------------------------------------------

OverviewView::OverviewView(SectionContext& context, QWidget* parent)
    : OverviewView(OverviewContext{context.monitor, context.navigation, context.timeline, context.settings, {},
                                   context.hardware, context.fans, context.helper, context.optimize},
                   parent)
{
}

OverviewView::OverviewView(OverviewContext context, QWidget* parent)
    : QWidget(parent), context_(std::make_unique<OverviewContext>(std::move(context)))
{
    setObjectName("overview");
    build();
    auto& monitor = context_->monitor;
    refreshOnScreen(this, &monitor, &ProcessMonitor::tickApplied, [this] { refresh(); });
    connect(&context_->timeline, &TimelineModel::replayDateChanged, this, &OverviewView::refresh);
    connect(&context_->timeline, &TimelineModel::zoomChanged, this, &OverviewView::refresh);
    connect(&context_->timeline, &TimelineModel::enabledChanged, this, &OverviewView::refresh);
    connect(&context_->timeline, &TimelineModel::replayMomentChanged, this, &OverviewView::refresh);
    connect(&context_->timeline, &TimelineModel::summaryChanged, this, &OverviewView::refresh);
    connect(&context_->navigation, &ZentrolNavigation::focusedTileChanged, this, &OverviewView::showDetailOrPage);
    connect(&context_->navigation, &ZentrolNavigation::selectionChanged, this, &OverviewView::refresh);
    showDetailOrPage();
}

OverviewView::~OverviewView()
{
    setDemand(false);
    // The viewport reports its last resize while the scroll area is half gone.
    scroll_->viewport()->removeEventFilter(this);
    // The children read the context: they go first.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

QWidget* OverviewView::page() const { return scroll_; }
TileDetailView* OverviewView::detail() const { return detail_.data(); }

void OverviewView::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new PageBackground(scroll_);
    const HudTheme theme = HudTheme::of(this);
    const int pad = static_cast<int>(theme.dense(16, 12));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(pad);

    // What Zentrol could not read of its stored data, until dismissed.
    storedData_ = new StoredDataBanner(content_);
    StoredDataNotices& notices = StoredDataNotices::shared();
    storedData_->setDismiss([&notices] { notices.dismissAll(); });
    const auto followNotices = [this, &notices] {
        QStringList sentences;
        for (const auto& notice : notices.notices()) sentences << notice.sentence;
        storedData_->setSentences(sentences);
    };
    connect(&notices, &StoredDataNotices::changed, storedData_, followNotices);
    followNotices();
    column->addWidget(storedData_);

    // The headline, and under it the line naming what keeps the machine
    // awake while on battery (8 pt below, only while it shows).
    auto* headlineStack = new QVBoxLayout;
    headlineStack->setSpacing(0);
    headline_ = new HealthHeadline(*context_, content_);
    connect(headline_, &HealthHeadline::open, this, &OverviewView::openTile);
    new HealthAnnouncing(context_->monitor, headline_);
    headlineStack->addWidget(headline_);
    awakeGap_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    headlineStack->addItem(awakeGap_);
    PowerAssertionStore& assertions = PowerAssertionStore::shared();
    awake_ = new AwakeHeadlineButton(assertions, context_->monitor, &context_->timeline, &context_->navigation, content_);
    headlineStack->addWidget(awake_);
    const auto followAwake = [this] {
        const int gap = awake_->text() ? 8 : 0;
        if (awakeGap_->sizeHint().height() == gap) return;
        awakeGap_->changeSize(0, gap, QSizePolicy::Minimum, QSizePolicy::Fixed);
        awakeGap_->invalidate();
        if (QLayout* l = content_->layout()) l->invalidate();
    };
    connect(&assertions, &PowerAssertionStore::assertionsChanged, this, followAwake);
    connect(&assertions, &PowerAssertionStore::lastReadChanged, this, followAwake);
    refreshOnScreen(this, &context_->monitor, &ProcessMonitor::tickApplied, followAwake);
    connect(&context_->timeline, &TimelineModel::replayDateChanged, this, followAwake);
    followAwake();
    column->addLayout(headlineStack);

    grid_ = new TileGrid(content_);
    std::vector<OverviewTile*> tiles;
    for (TileKind kind : EnumCases<TileKind>::all) {
        TileReading placeholder;
        placeholder.kind = kind;
        auto* tile = new OverviewTile(placeholder, 60, grid_);
        connect(tile, &OverviewTile::opened, this, &OverviewView::openTile);
        tiles.push_back(tile);
    }
    grid_->setTiles(std::move(tiles));
    column->addWidget(grid_);

    panels_ = new QBoxLayout(QBoxLayout::LeftToRight);
    panels_->setSpacing(static_cast<int>(theme.dense(12, 8)));
    busiest_ = new BusiestAppsPanel(*context_, content_);
    slow_ = new SlowMomentsPanel(context_->timeline, content_);
    panels_->addWidget(busiest_, 1, Qt::AlignTop);
    panels_->addWidget(slow_, 1, Qt::AlignTop);
    column->addLayout(panels_);
    column->addStretch(1);

    scroll_->setWidget(content_);
    scroll_->viewport()->installEventFilter(this);
    outer->addWidget(scroll_);
}

void OverviewView::refresh()
{
    const TimelineState state = context_->state();
    const auto readings = TileReading::readings(context_->monitor, state);
    if (detail_) {
        if (auto focused = context_->navigation.focusedTile()) {
            for (const auto& r : readings)
                if (r.kind == *focused) detail_->setReading(r, state);
        }
        return;
    }
    const int64_t capacity = chartCapacity(context_->monitor);
    for (size_t i = 0; i < readings.size() && i < grid_->tiles().size(); ++i)
        grid_->tiles()[i]->setReading(readings[i], capacity);
    headline_->refresh(state);
    busiest_->refresh(state);
    slow_->refresh(state);
}

void OverviewView::openTile(TileKind kind) { context_->navigation.setFocusedTile(kind); }

void OverviewView::closeDetail()
{
    if (context_->navigation.focusedTile()) context_->navigation.setFocusedTile(std::nullopt);
}

void OverviewView::showDetailOrPage()
{
    const auto focused = context_->navigation.focusedTile();
    const TimelineState state = context_->state();
    std::optional<TileReading> reading;
    if (focused)
        for (const auto& r : TileReading::readings(context_->monitor, state))
            if (r.kind == *focused) reading = r;
    if (reading) {
        if (detail_ && detail_->reading().kind == reading->kind) {
            detail_->setReading(*reading, state);
            return;
        }
        if (detail_) {
            detail_->hide();
            layout()->removeWidget(detail_);
            detail_->deleteLater();
        }
        detail_ = new TileDetailView(*context_, *reading, [this] { closeDetail(); }, this);
        detail_->setReading(*reading, state);
        layout()->addWidget(detail_);
        scroll_->hide();
        detail_->show();
        detail_->setFocus();
        fadeIn(detail_);
        return;
    }
    if (detail_) {
        detail_->hide();
        layout()->removeWidget(detail_);
        detail_->deleteLater();
        detail_ = nullptr;
    }
    const bool wasHidden = scroll_->isHidden();
    scroll_->show();
    refresh();
    if (wasHidden) fadeIn(scroll_);
}

bool OverviewView::panelsSideBySide() const { return panels_->direction() == QBoxLayout::LeftToRight; }

void OverviewView::layoutPanels()
{
    const bool side = panelsSideBySide(measuredWidth_);
    panels_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void OverviewView::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

bool OverviewView::eventFilter(QObject* watched, QEvent* event)
{
    // The page's width is measured where it is laid out: the scroll area's viewport.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        measuredWidth_ = scroll_->viewport()->width();
        layoutPanels();
    }
    return QWidget::eventFilter(watched, event);
}

void OverviewView::setDemand(bool active)
{
    const SamplerDemand demand =
        SamplerDemand::sensors().unionWith(SamplerDemand::cpuDetail()).unionWith(SamplerDemand::allVolumes());
    SamplerDemandBoard::shared().set(active ? std::optional<SamplerDemand>(demand) : std::nullopt, demandToken_);
}

void OverviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setDemand(true);
    refresh();
}

void OverviewView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    setDemand(false);
}

}  // namespace zentrol
