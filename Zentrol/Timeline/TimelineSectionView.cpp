#include "Zentrol/Timeline/TimelineSectionView.h"

#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Zentrol/Alerts/NoticedPanel.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/Timeline/RangeInsightsPanel.h"
#include "Zentrol/Timeline/TimelineDrawing.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Timeline/TimelineRangeModel.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

using T = HalvoraThemeColor::Token;
using namespace TimelineDrawing;

namespace {

constexpr double rateFloor = 1'048'576;

QString q(const std::string& s) { return QString::fromStdString(s); }

QString chartTitle(TileKind kind)
{
    switch (kind) {
    case TileKind::cpu: return QStringLiteral("CPU");
    case TileKind::memory: return QStringLiteral("Memory");
    case TileKind::disk: return QStringLiteral("Disk read / write");
    case TileKind::network: return QStringLiteral("Network in / out");
    default: return {};
    }
}

void paintLabel(QPainter& p, const QRectF& rect, const QString& text, const QWidget* widget, int flags = Qt::AlignVCenter)
{
    const QFont font = HalvoraType::font(HalvoraType::Style::sectionLabel);
    p.setFont(font);
    p.setPen(color(T::textSecondary, widget));
    p.drawText(rect, flags, QFontMetricsF(font).elidedText(text.toUpper(), Qt::ElideRight, rect.width()));
}

// A label whose colours follow the theme at every paint.
class ThemedLabel : public QLabel {
public:
    ThemedLabel(T token, HalvoraType::Style style, QWidget* parent) : QLabel(parent), token_(token)
    {
        setFont(HalvoraType::font(style));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, color(token_, this));
        setPalette(palette);
        QLabel::paintEvent(event);
    }

private:
    T token_;
};

// The page behind the cards, in the theme's background.
class SectionPage : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), color(T::background, this));
    }
};

std::vector<TimelineOffender> topOf(const TimelineMoment& moment, TimelineMetric metric, size_t limit)
{
    return moment.offenders ? moment.offenders->top(metric, limit) : std::vector<TimelineOffender>{};
}

}  // namespace

// --- Chart card -------------------------------------------------------------

TimelineChartCard::TimelineChartCard(TileKind kind, TimelineModel& timeline, TimelineRangeModel& range, QWidget* parent)
    : QWidget(parent), kind_(kind), timeline_(timeline), range_(range)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(104);
    for (auto signal : {&TimelineModel::summaryChanged, &TimelineModel::replayDateChanged,
                        &TimelineModel::replayMomentChanged, &TimelineModel::zoomChanged})
        connect(&timeline_, signal, this, qOverload<>(&QWidget::update));
    if (kind == TileKind::cpu) {
        connect(&range_, &TimelineRangeModel::resultsChanged, this, qOverload<>(&QWidget::update));
        connect(&range_, &TimelineRangeModel::highlightedAppChanged, this, qOverload<>(&QWidget::update));
    }
}

QString TimelineChartCard::valueText() const
{
    if (!timeline_.isReplaying() || !timeline_.replayMoment() || !timeline_.replayMoment()->sample) return {};
    return TimelineSectionView::cursorValueText(kind_, *timeline_.replayMoment()->sample);
}

void TimelineChartCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()), 12, this);
    const QRectF inner = QRectF(rect()).adjusted(10, 10, -10, -10);
    const QRectF titleRow(inner.left(), inner.top(), inner.width(), 16);
    const QString value = valueText();
    QFont numberFont = HalvoraType::font(HalvoraType::Style::callout);
    numberFont.setWeight(QFont::DemiBold);
    numberFont.setFamily(HalvoraType::tabularFamily());
    const qreal valueWidth = value.isEmpty() ? 0 : QFontMetricsF(numberFont).horizontalAdvance(value) + 2;
    paintLabel(p, titleRow.adjusted(0, 0, -valueWidth - 8, 0), chartTitle(kind_), this);
    if (!value.isEmpty()) {
        p.setFont(numberFont);
        p.setPen(color(T::text, this));
        p.drawText(titleRow, Qt::AlignVCenter | Qt::AlignRight, value);
    }
    const QRectF chartArea(inner.left(), titleRow.bottom() + 4, inner.width(), 70);
    AreaChart chart;
    chart.values = TimelineSectionView::series(kind_, timeline_);
    const bool rates = kind_ == TileKind::disk || kind_ == TileKind::network;
    if (!rates) chart.maxValue = 100;
    chart.floor = rates ? rateFloor : 0;
    chart.color = seriesColor(false, this);
    chart.lineWidth = 1.4;
    chart.showsBaseline = true;
    if (rates) {
        chart.secondary = TimelineSectionView::series(kind_, timeline_, true);
        chart.secondaryColor = seriesColor(true, this);
    }
    chart.paint(p, chartArea);
    if (kind_ == TileKind::cpu) paintRangeApp(p, chartArea, range_, this);
    if (auto fraction = timeline_.replayFraction()) {
        p.save();
        p.setClipRect(chartArea.adjusted(-1, 0, 1, 0));
        p.fillRect(QRectF(chartArea.left() + chartArea.width() * *fraction, chartArea.top(), 1.5, chartArea.height()),
                   color(T::accent, this));
        p.restore();
    }
}

// --- Apps at the cursor -------------------------------------------------------

namespace {
constexpr qreal appLine = 20;
}

CursorAppsCard::CursorAppsCard(TimelineModel& timeline, QWidget* parent) : QWidget(parent), timeline_(timeline)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (auto signal : {&TimelineModel::replayDateChanged, &TimelineModel::replayMomentChanged})
        connect(&timeline_, signal, this, [this] {
            updateGeometry();
            update();
        });
}

int CursorAppsCard::heightForWidth(int) const
{
    if (!timeline_.isReplaying()) return 24 + 24;
    auto count = [&](TimelineMetric metric, size_t limit) {
        const auto& moment = timeline_.replayMoment();
        const size_t n = moment ? topOf(*moment, metric, limit).size() : 0;
        return static_cast<qreal>(std::max<size_t>(n, 1));
    };
    const qreal lines = count(TimelineMetric::cpu, 5) + count(TimelineMetric::memory, 3) + count(TimelineMetric::disk, 3);
    return static_cast<int>(24 + 24 + lines * appLine + 2 * (6 + 20));
}

void CursorAppsCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()), 12, this);
    const QRectF inner = QRectF(rect()).adjusted(12, 12, -12, -12);
    qreal y = inner.top();
    paintLabel(p, QRectF(inner.left(), y, inner.width(), 18),
               timeline_.isReplaying() ? QStringLiteral("Apps at the cursor")
                                       : QStringLiteral("Drag the timeline to see the apps at that moment"),
               this);
    y += 24;
    if (!timeline_.isReplaying()) return;
    const auto& moment = timeline_.replayMoment();
    const QFont nameFont = HalvoraType::font(HalvoraType::Style::callout);
    QFont numberFont = HalvoraType::font(HalvoraType::Style::footnote);
    numberFont.setFamily(HalvoraType::tabularFamily());
    auto list = [&](TimelineMetric metric, size_t limit) {
        const auto apps = moment ? topOf(*moment, metric, limit) : std::vector<TimelineOffender>{};
        if (apps.empty()) {
            p.setFont(nameFont);
            p.setPen(color(T::textTertiary, this));
            p.drawText(QRectF(inner.left(), y, inner.width(), appLine), Qt::AlignVCenter,
                       moment ? QStringLiteral("No app recorded here") : QStringLiteral("Loading…"));
            y += appLine;
            return;
        }
        for (const TimelineOffender& app : apps) {
            QString figure;
            switch (metric) {
            case TimelineMetric::cpu:
                figure = std::isfinite(app.cpuPercent) ? QString::asprintf("%.0f%%", static_cast<double>(app.cpuPercent))
                                                       : q(std::string(ZentrolFormat::placeholder));
                break;
            case TimelineMetric::memory: figure = q(ZentrolFormat::bytes(app.memoryBytes)); break;
            default:
                figure = q(ZentrolFormat::byteRate(static_cast<double>(app.diskReadRate) + app.diskWriteRate));
                break;
            }
            const qreal figureWidth = QFontMetricsF(numberFont).horizontalAdvance(figure) + 2;
            p.setFont(numberFont);
            p.setPen(color(T::textSecondary, this));
            p.drawText(QRectF(inner.left(), y, inner.width(), appLine), Qt::AlignVCenter | Qt::AlignRight, figure);
            p.setFont(nameFont);
            p.setPen(color(T::text, this));
            const qreal nameWidth = inner.width() - figureWidth - 8;
            p.drawText(QRectF(inner.left(), y, nameWidth, appLine), Qt::AlignVCenter,
                       QFontMetricsF(nameFont).elidedText(QString::fromStdString(app.name), Qt::ElideRight, nameWidth));
            y += appLine;
        }
    };
    list(TimelineMetric::cpu, 5);
    y += 6;
    paintLabel(p, QRectF(inner.left(), y, inner.width(), 20), QStringLiteral("By memory"), this);
    y += 20;
    list(TimelineMetric::memory, 3);
    y += 6;
    paintLabel(p, QRectF(inner.left(), y, inner.width(), 20), QStringLiteral("By disk"), this);
    y += 20;
    list(TimelineMetric::disk, 3);
}

// --- Slow moments ---------------------------------------------------------------

namespace {
constexpr qreal momentLine = 40;
}

SlowMomentsCard::SlowMomentsCard(TimelineModel& timeline, QWidget* parent) : QWidget(parent), timeline_(timeline)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    connect(&timeline_, &TimelineModel::summaryChanged, this, [this] {
        updateGeometry();
        update();
    });
}

int SlowMomentsCard::heightForWidth(int) const
{
    const size_t n = std::max<size_t>(1, timeline_.slowMoments().size());
    return static_cast<int>(24 + 24 + static_cast<qreal>(n) * momentLine);
}

void SlowMomentsCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()), 12, this);
    const QRectF inner = QRectF(rect()).adjusted(12, 12, -12, -12);
    paintLabel(p, QRectF(inner.left(), inner.top(), inner.width(), 18), QStringLiteral("What slowed my Mac?"), this);
    qreal y = inner.top() + 24;
    if (timeline_.slowMoments().empty()) {
        p.setFont(HalvoraType::font(HalvoraType::Style::callout));
        p.setPen(color(T::textTertiary, this));
        p.drawText(QRectF(inner.left(), y, inner.width(), momentLine), Qt::AlignVCenter | Qt::TextWordWrap,
                   QStringLiteral("Nothing strained the machine in this window."));
        return;
    }
    QFont timeFont = HalvoraType::font(HalvoraType::Style::callout);
    timeFont.setWeight(QFont::DemiBold);
    timeFont.setFamily(HalvoraType::tabularFamily());
    const QFont reasonFont = HalvoraType::font(HalvoraType::Style::footnote);
    for (const SlowMoment& moment : timeline_.slowMoments()) {
        const double score = moment.score;
        p.setPen(Qt::NoPen);
        p.setBrush(levelColor(score >= 1 ? Level::critical : Level::elevated, this));
        p.drawEllipse(QPointF(inner.left() + 4, y + 11), 3.5, 3.5);
        QString when = shortTime(moment.date);
        if (timeline_.zoom() == TimelineZoom::week || timeline_.zoom() == TimelineZoom::month)
            when = abbreviatedDate(moment.date) + QStringLiteral(", ") + when;
        p.setFont(timeFont);
        p.setPen(color(T::text, this));
        p.drawText(QRectF(inner.left() + 14, y, inner.width() - 14, 20), Qt::AlignVCenter, when);
        QStringList reasons;
        for (const std::string& r : moment.reasons()) reasons << q(r);
        p.setFont(reasonFont);
        p.setPen(color(T::textSecondary, this));
        p.drawText(QRectF(inner.left() + 14, y + 18, inner.width() - 14, 16), Qt::AlignVCenter,
                   QFontMetricsF(reasonFont).elidedText(reasons.join(QStringLiteral(" · ")), Qt::ElideRight,
                                                        inner.width() - 14));
        y += momentLine;
    }
}

void SlowMomentsCard::mousePressEvent(QMouseEvent* event)
{
    const qreal top = 12 + 24;
    const auto index = static_cast<long>(std::floor((event->position().y() - top) / momentLine));
    if (index < 0 || index >= static_cast<long>(timeline_.slowMoments().size())) return;
    timeline_.jumpTo(timeline_.slowMoments()[static_cast<size_t>(index)].date);
}

// --- Section ----------------------------------------------------------------

TimelineSectionView::TimelineSectionView(SectionContext& context, QWidget* parent)
    : TimelineSectionView(context.timeline, TimelineRangeModel::shared(), parent)
{
    // The alerts of the log sit right under the range insights.
    if (!context.alertLog) return;
    noticed_ = new NoticedPanel(*context.alertLog, context.monitor, context.timeline, widget());
    column_->insertWidget(column_->indexOf(insights_) + 1, noticed_);
}

TimelineSectionView::TimelineSectionView(TimelineModel& timeline, TimelineRangeModel& range, QWidget* parent)
    : QScrollArea(parent), timeline_(timeline)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new SectionPage(this);
    auto* column = column_ = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    title_ = new ThemedLabel(T::textSecondary, HalvoraType::Style::sectionLabel, page);
    detail_ = new ThemedLabel(T::textTertiary, HalvoraType::Style::subheadline, page);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(detail_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    for (TileKind kind : {TileKind::cpu, TileKind::memory, TileKind::disk, TileKind::network}) {
        auto* card = new TimelineChartCard(kind, timeline, range, page);
        charts_.push_back(card);
        column->addWidget(card);
    }
    insights_ = new RangeInsightsPanel(timeline, range, page);
    column->addWidget(insights_);

    auto* moments = new QHBoxLayout;
    moments->setSpacing(12);
    moments->addWidget(new SlowMomentsCard(timeline, page), 1, Qt::AlignTop);
    moments->addWidget(new CursorAppsCard(timeline, page), 1, Qt::AlignTop);
    column->addLayout(moments);

    auto* note = new ThemedLabel(T::textTertiary, HalvoraType::Style::subheadline, page);
    note->setWordWrap(true);
    note->setText(QStringLiteral(
        "History is stored only on this Mac (Application Support/Zentrol), keeping system numbers and app names with "
        "their CPU, memory and disk figures. No paths, command lines or window titles. Settings ▸ History controls "
        "retention and clearing."));
    column->addWidget(note);
    column->addStretch(1);
    setWidget(page);
    viewport()->setAutoFillBackground(false);

    connect(&timeline_, &TimelineModel::zoomChanged, this, &TimelineSectionView::refresh);
    connect(&timeline_, &TimelineModel::summaryChanged, this, &TimelineSectionView::refresh);
    refresh();
}

void TimelineSectionView::refresh()
{
    title_->setText(headerTitle().toUpper());
    detail_->setText(headerDetail());
    detail_->setVisible(!detail_->text().isEmpty());
}

QString TimelineSectionView::headerTitle() const
{
    return QStringLiteral("History · ") + zoomLabel(timeline_.zoom());
}

QString TimelineSectionView::headerDetail() const
{
    if (!timeline_.earliest()) return {};
    const Date earliest = *timeline_.earliest();
    return QStringLiteral("Recorded since %1, %2 · %3 on disk")
        .arg(abbreviatedDate(earliest), shortTime(earliest),
             QLocale().formattedDataSize(timeline_.fileBytes(), 1, QLocale::DataSizeSIFormat));
}

QString TimelineSectionView::cursorValueText(TileKind kind, const TimelineSample& s)
{
    switch (kind) {
    case TileKind::cpu: return q(ZentrolFormat::percent(static_cast<double>(s.cpu)));
    case TileKind::memory: return q(ZentrolFormat::percent(static_cast<double>(s.memory)));
    case TileKind::disk:
        return QStringLiteral("R ") + q(ZentrolFormat::byteRate(static_cast<double>(s.diskRead)))
            + QStringLiteral(" · W ") + q(ZentrolFormat::byteRate(static_cast<double>(s.diskWrite)));
    case TileKind::network:
        return QStringLiteral("↓ ") + q(DisplayUnits::currentRateText(static_cast<double>(s.networkIn)))
            + QStringLiteral(" · ↑ ") + q(DisplayUnits::currentRateText(static_cast<double>(s.networkOut)));
    default: return {};
    }
}

std::vector<double> TimelineSectionView::series(TileKind kind, const TimelineModel& timeline, bool second)
{
    return bucketedSeries(timeline, [kind, second](const TimelineSample& s) -> double {
        switch (kind) {
        case TileKind::cpu: return static_cast<double>(s.cpu) * 100;
        case TileKind::memory: return static_cast<double>(s.memory) * 100;
        case TileKind::disk: return second ? s.diskWrite : s.diskRead;
        case TileKind::network: return second ? s.networkOut : s.networkIn;
        default: return 0;
        }
    });
}

}  // namespace zentrol
