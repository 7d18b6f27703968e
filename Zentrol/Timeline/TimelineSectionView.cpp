#include "Zentrol/Timeline/TimelineSectionView.h"

#include "Zentrol/Views/StoredDataBanner.h"

#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Zentrol/Alerts/NoticedPanel.h"
#include "Zentrol/Overview/AppsBehindList.h"
#include "Zentrol/Overview/OverviewPanels.h"
#include "Zentrol/Overview/OverviewStyle.h"
#include "Zentrol/Overview/TileReading.h"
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

// The same card as the slow moments beside it.
CursorAppsCard::CursorAppsCard(TimelineModel& timeline, QWidget* parent) : HudCard(parent), timeline_(timeline)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(contentsMargins());
    column->setSpacing(4);
    title_ = hudLabel(QString(), this);
    column->addWidget(title_);
    column->addSpacing(4);
    const std::tuple<TimelineMetric, int, const char*> kinds[] = {
        {TimelineMetric::cpu, 5, nullptr}, {TimelineMetric::memory, 3, "By memory"}, {TimelineMetric::disk, 3, "By disk"}};
    for (const auto& [metric, count, label] : kinds) {
        if (label) {
            auto* heading = hudLabel(QString::fromLatin1(label), this);
            // 6 pt above the heading, none under it.
            heading->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            heading->setFixedHeight(heading->sizeHint().height() + 6);
            column->addWidget(heading);
            replayOnly_.push_back(heading);
        }
        auto* list = new ReplayOffenderList(metric, count, this);
        column->addWidget(list);
        replayOnly_.push_back(list);
        lists_.push_back(list);
    }
    column->addStretch(1);
    for (auto signal : {&TimelineModel::replayDateChanged, &TimelineModel::replayMomentChanged})
        connect(&timeline_, signal, this, &CursorAppsCard::refresh);
    refresh();
}

QString CursorAppsCard::title() const { return title_->text(); }

void CursorAppsCard::refresh()
{
    const bool replaying = timeline_.isReplaying();
    title_->setText(replaying ? QStringLiteral("Apps at the cursor")
                              : QStringLiteral("Drag the timeline to see the apps at that moment"));
    for (QWidget* w : replayOnly_) w->setVisible(replaying);
    if (replaying)
        for (ReplayOffenderList* list : lists_) list->refresh(timeline_.replayMoment());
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
    damage_ = new StoredDataBanner(page);
    damage_->setObjectName(QStringLiteral("historyDamageBanner"));
    column->addWidget(damage_);

    for (TileKind kind : {TileKind::cpu, TileKind::memory, TileKind::disk, TileKind::network}) {
        auto* card = new TimelineChartCard(kind, timeline, range, page);
        charts_.push_back(card);
        column->addWidget(card);
    }
    insights_ = new RangeInsightsPanel(timeline, range, page);
    column->addWidget(insights_);

    // The Overview's slow moments, beside the apps at the cursor.
    auto* moments = new QHBoxLayout;
    moments->setSpacing(12);
    slow_ = new SlowMomentsPanel(timeline, page);
    cursorApps_ = new CursorAppsCard(timeline, page);
    moments->addWidget(slow_, 1, Qt::AlignTop);
    moments->addWidget(cursorApps_, 1, Qt::AlignTop);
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
    connect(&timeline_, &TimelineModel::enabledChanged, this, &TimelineSectionView::refresh);
    refresh();
}

void TimelineSectionView::refresh()
{
    slow_->refresh(TimelineState::of(timeline_, timeline_.windowEnd()));
    title_->setText(headerTitle().toUpper());
    detail_->setText(headerDetail());
    detail_->setVisible(!detail_->text().isEmpty());
    QStringList sentences;
    if (timeline_.damage()) sentences << *timeline_.damage();
    if (timeline_.notSaved()) sentences << *timeline_.notSaved();
    damage_->setSentences(sentences);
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
