#include "Zentrol/Timeline/TimelineScrubber.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

#include <algorithm>
#include <cmath>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Timeline/TimelineDrawing.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Timeline/TimelineRangeModel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

using T = HalvoraThemeColor::Token;
using namespace TimelineDrawing;

ScrubTrack::ScrubTrack(TimelineModel& timeline, TimelineRangeModel& range, QWidget* parent)
    : QWidget(parent), timeline_(timeline), range_(range)
{
    setFixedHeight(trackHeight);
    setMinimumWidth(80);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Timeline"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (auto signal : {&TimelineModel::summaryChanged, &TimelineModel::replayDateChanged,
                        &TimelineModel::zoomChanged, &TimelineModel::enabledChanged})
        connect(&timeline_, signal, this, qOverload<>(&QWidget::update));
    connect(&range_, &TimelineRangeModel::selectionChanged, this, qOverload<>(&QWidget::update));
}

std::vector<double> ScrubTrack::cpuValues(const TimelineModel& timeline)
{
    return bucketedSeries(timeline,
                          [](const TimelineSample& s) { return std::max<double>(s.cpu, 0.6 * s.cpuPeak) * 100; });
}

void ScrubTrack::setAlertLog(const AlertLogStore* log)
{
    if (alertLog_) disconnect(alertLog_, nullptr, this, nullptr);
    alertLog_ = log;
    if (log) connect(log, &AlertLogStore::entriesChanged, this, qOverload<>(&QWidget::update));
    update();
}

std::vector<double> ScrubTrack::alertMarkers() const
{
    std::vector<double> xs;
    if (!alertLog_) return xs;
    const double L = seconds(timeline_.zoom());
    const Date start = timeline_.windowStart();
    for (const AlertLogEntry& entry : AlertLog::entries(alertLog_->entries(), start, timeline_.windowEnd()))
        xs.push_back((entry.date - start) / L * width());
    return xs;
}

QString ScrubTrack::accessibleValue() const
{
    if (!timeline_.replayDate()) return QStringLiteral("Live");
    return QStringLiteral("Replaying %1 %2").arg(abbreviatedDate(*timeline_.replayDate()),
                                                  shortTime(*timeline_.replayDate()));
}

void ScrubTrack::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(r, 6, 6);
    p.fillPath(shape, color(T::background, this));
    p.setClipPath(shape);

    const double W = r.width();
    const double H = r.height();
    const double L = seconds(timeline_.zoom());
    const Date start = timeline_.windowStart();
    for (const TimelineSample& s : timeline_.series()) {
        const double w = std::max(s.span / L * W, 1.0);
        const double x = ((s.date - start) - s.span / 2.0) / L * W;
        const uint8_t thermal = s.thermal <= 3 ? s.thermal : 0;
        if (thermal != 0)
            p.fillRect(QRectF(x, 0, w, 3), levelColor(thermal == 1 ? Level::elevated : Level::critical, this));
        if (s.pressure == 2 || s.pressure == 4) {
            QColor c = levelColor(s.pressure == 2 ? Level::elevated : Level::critical, this);
            c.setAlphaF(0.8f);
            p.fillRect(QRectF(x, H - 3, w, 3), c);
        }
    }

    AreaChart chart;
    chart.values = cpuValues(timeline_);
    chart.maxValue = 100;
    chart.color = color(T::accent, this);
    chart.lineWidth = 1;
    chart.insetY = 3;
    chart.paint(p, r);

    paintSelectionBand(p, r, timeline_, range_, this);
    // Each alert of the window hangs from the top edge where it fired.
    p.setPen(Qt::NoPen);
    p.setBrush(levelColor(Level::elevated, this));
    for (const double x : alertMarkers()) {
        const QPointF marker[] = {{x - 3.5, 0}, {x + 3.5, 0}, {x, 5}};
        p.drawPolygon(marker, 3);
    }

    if (timeline_.series().empty()) {
        p.setFont(HalvoraType::font(HalvoraType::Style::footnote));
        p.setPen(color(T::textTertiary, this));
        p.drawText(r, Qt::AlignCenter,
                   timeline_.isEnabled() ? QStringLiteral("Recording… history appears here")
                                         : QStringLiteral("History is off"));
    }

    if (auto fraction = timeline_.replayFraction()) {
        const double x = *fraction * W;
        QColor glow = color(T::accent, this);
        glow.setAlphaF(static_cast<float>((isDark(this) ? 0.55 : 0.3) * 0.35));
        p.fillRect(QRectF(x - 3.5, 0, 7, H), glow);
        p.fillRect(QRectF(x - 1, 0, 2, H), color(T::accent, this));
        QString text = shortTime(*timeline_.replayDate());
        if (timeline_.zoom() == TimelineZoom::week || timeline_.zoom() == TimelineZoom::month)
            text = abbreviatedDate(*timeline_.replayDate()) + QStringLiteral(" ") + text;
        QFont font = HalvoraType::font(HalvoraType::Style::footnote);
        font.setWeight(QFont::DemiBold);
        font.setFamily(HalvoraType::tabularFamily());
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const double tw = metrics.horizontalAdvance(text) + 8;
        const double th = metrics.height() + 2;
        // Keep the label inside the track beside the line.
        double left = std::clamp(x - tw / 2, 1.0, std::max(1.0, W - tw - 1));
        const QRectF label(left, 2, tw, th);
        p.setPen(Qt::NoPen);
        p.setBrush(color(T::accent, this));
        p.drawRoundedRect(label, th / 2, th / 2);
        p.setPen(HalvoraThemeColor::textOn(color(T::accent, this), this));
        p.drawText(label, Qt::AlignCenter, text);
    } else if (hoverX_) {
        p.fillRect(QRectF(*hoverX_, 0, 1, H), color(T::textTertiary, this));
    }

    p.setClipping(false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color(T::separator, this), 1));
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

void ScrubTrack::dragTo(double x, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ShiftModifier) {
        range_.setSelection(dragStartX_.value_or(x), x, width(), timeline_);
        return;
    }
    timeline_.scrub(x / std::max(1, width()));
}

void ScrubTrack::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    dragStartX_ = event->position().x();
    dragTo(event->position().x(), event->modifiers());
}

void ScrubTrack::mouseMoveEvent(QMouseEvent* event)
{
    hoverX_ = event->position().x();
    if (event->buttons() & Qt::LeftButton) dragTo(event->position().x(), event->modifiers());
    update();
}

void ScrubTrack::leaveEvent(QEvent*)
{
    hoverX_.reset();
    update();
}

void ScrubTrack::keyPressEvent(QKeyEvent* event)
{
    // The adjustable steps of the track: a 48th of the window.
    const double now = timeline_.replayFraction().value_or(1.0);
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) {
        timeline_.scrub(now + 1.0 / 48);
    } else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) {
        timeline_.scrub(now - 1.0 / 48);
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    setAccessibleDescription(accessibleValue());
}

NowButton::NowButton(QWidget* parent) : QAbstractButton(parent)
{
    setText(QStringLiteral("Now"));
    setAccessibleName(QStringLiteral("Now"));
    setToolTip(QStringLiteral("Back to live data (End)"));
    setCursor(Qt::PointingHandCursor);
    setFont(HalvoraType::font(HalvoraType::Style::callout));
}

void NowButton::setCompact(bool compact)
{
    if (compact == compact_) return;
    compact_ = compact;
    updateGeometry();
    update();
}

void NowButton::setReplaying(bool replaying)
{
    replaying_ = replaying;
    setEnabled(replaying);
    update();
}

QSize NowButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int icon = static_cast<int>(std::ceil(HalvoraSymbol::side(font().pointSizeF())));
    if (compact_) return {icon + 16, 24};
    return {icon + 6 + metrics.horizontalAdvance(text()) + 20, 24};
}

void NowButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = color(replaying_ ? T::accent : T::textTertiary, this);
    if (!replaying_) tint.setAlphaF(0.35f);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(r, 7, 7);
    const QColor fg = replaying_ ? HalvoraThemeColor::textOn(tint, this) : color(T::textSecondary, this);
    const qreal pt = font().pointSizeF();
    const qreal side = HalvoraSymbol::side(pt);
    const QString symbol = QStringLiteral("dot.radiowaves.left.and.right");
    const qreal textWidth = compact_ ? 0 : QFontMetricsF(font()).horizontalAdvance(text()) + 6;
    const qreal left = (width() - side - textWidth) / 2;
    const QRectF iconRect(left, (height() - side) / 2, side, side);
    if (HalvoraSymbol::has(symbol)) {
        HalvoraSymbol::paint(p, symbol, iconRect, pt, fg);
    } else {
        p.setBrush(fg);
        p.drawEllipse(iconRect.center(), 3, 3);
    }
    if (!compact_) {
        p.setPen(fg);
        p.setFont(font());
        p.drawText(QRectF(iconRect.right() + 6, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

ZoomSegments::ZoomSegments(QWidget* parent) : QWidget(parent)
{
    setFixedSize(190, 24);
    setToolTip(QStringLiteral("History window"));
    setAccessibleName(QStringLiteral("Zoom"));
    setCursor(Qt::PointingHandCursor);
}

void ZoomSegments::setZoom(TimelineZoom zoom)
{
    zoom_ = zoom;
    update();
}

void ZoomSegments::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(color(T::separator, this), 1));
    p.setBrush(color(T::background, this));
    p.drawRoundedRect(r, 6, 6);
    const auto& zooms = EnumCases<TimelineZoom>::all;
    const double w = r.width() / zooms.size();
    QFont font = HalvoraType::font(HalvoraType::Style::footnote);
    for (size_t i = 0; i < zooms.size(); ++i) {
        const QRectF cell(r.left() + w * static_cast<double>(i), r.top(), w, r.height());
        const bool on = zooms[i] == zoom_;
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(color(T::accent, this));
            p.drawRoundedRect(cell.adjusted(2, 2, -2, -2), 4, 4);
        }
        font.setWeight(on ? QFont::DemiBold : QFont::Normal);
        p.setFont(font);
        p.setPen(on ? HalvoraThemeColor::textOn(color(T::accent, this), this) : color(T::textSecondary, this));
        p.drawText(cell, Qt::AlignCenter, zoomLabel(zooms[i]));
    }
}

void ZoomSegments::mousePressEvent(QMouseEvent* event)
{
    const auto& zooms = EnumCases<TimelineZoom>::all;
    const auto index = std::clamp<long>(static_cast<long>(event->position().x() / (width() / 4.0)), 0, 3);
    emit chosen(zooms[static_cast<size_t>(index)]);
}

TimelineScrubber::TimelineScrubber(TimelineModel& timeline, TimelineRangeModel& range, QWidget* parent)
    : QWidget(parent), timeline_(timeline)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(10);
    segments_ = new ZoomSegments(this);
    menu_ = new QComboBox(this);
    menu_->setToolTip(QStringLiteral("History window"));
    menu_->setAccessibleName(QStringLiteral("Zoom"));
    for (TimelineZoom zoom : EnumCases<TimelineZoom>::all) menu_->addItem(zoomLabel(zoom));
    menu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    track_ = new ScrubTrack(timeline, range, this);
    now_ = new NowButton(this);
    row->addWidget(segments_, 0, Qt::AlignVCenter);
    row->addWidget(menu_, 0, Qt::AlignVCenter);
    row->addWidget(track_, 1, Qt::AlignVCenter);
    row->addWidget(now_, 0, Qt::AlignVCenter);

    connect(segments_, &ZoomSegments::chosen, this, &TimelineScrubber::chooseZoom);
    connect(menu_, &QComboBox::activated, this,
            [this](int index) { chooseZoom(EnumCases<TimelineZoom>::all[static_cast<size_t>(index)]); });
    connect(now_, &QAbstractButton::clicked, &timeline_, &TimelineModel::goLive);
    auto* end = new QShortcut(QKeySequence(Qt::Key_End), this);
    end->setContext(Qt::WindowShortcut);
    connect(end, &QShortcut::activated, this, [this] {
        if (timeline_.isReplaying()) timeline_.goLive();
    });
    connect(&timeline_, &TimelineModel::zoomChanged, this, &TimelineScrubber::refresh);
    connect(&timeline_, &TimelineModel::replayDateChanged, this, &TimelineScrubber::refresh);
    reloadTimer_.setInterval(30'000);
    connect(&reloadTimer_, &QTimer::timeout, &timeline_, &TimelineModel::reload);
    refresh();
}

bool TimelineScrubber::isCompact() const { return measuredWidth_ > 0 && measuredWidth_ < compactWidth; }

void TimelineScrubber::chooseZoom(TimelineZoom zoom)
{
    if (zoom == timeline_.zoom()) return;
    timeline_.setZoom(zoom);
    timeline_.reload();
}

void TimelineScrubber::refresh()
{
    const bool compact = isCompact();
    segments_->setVisible(!compact);
    menu_->setVisible(compact);
    segments_->setZoom(timeline_.zoom());
    menu_->setCurrentIndex(static_cast<int>(timeline_.zoom()));
    now_->setCompact(compact);
    now_->setReplaying(timeline_.isReplaying());
}

void TimelineScrubber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color(T::surface, this));
    p.fillRect(QRectF(0, 0, width(), 1), color(T::separator, this));
}

void TimelineScrubber::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    measuredWidth_ = width();
    refresh();
}

void TimelineScrubber::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timeline_.reload();
    reloadTimer_.start();
}

void TimelineScrubber::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    reloadTimer_.stop();
}

}  // namespace zentrol
