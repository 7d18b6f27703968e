#include "Zentrol/Overview/OverviewPanels.h"

#include <QDateTime>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "Zentrol/Overview/AppsBehindList.h"
#include "Zentrol/Overview/OverviewContext.h"
#include "Zentrol/Overview/OverviewSymbols.h"
#include "Zentrol/Live/TimelineModel.h"

namespace zentrol {
namespace {

QString momentTime(Date date, TimelineZoom zoom)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.timeIntervalSince1970() * 1000));
    const QLocale locale;
    const QString time = locale.toString(when.time(), QLocale::ShortFormat);
    if (zoom == TimelineZoom::hour || zoom == TimelineZoom::day) return time;
    return locale.toString(when.date(), "d MMM") + " " + time;
}

// One slow moment: its mark, time and reasons, and a play symbol; clicking replays it.
class SlowMomentRow : public QWidget {
public:
    SlowMomentRow(TimelineModel& timeline, SlowMoment moment, TimelineZoom zoom, QWidget* parent)
        : QWidget(parent), timeline_(timeline), moment_(std::move(moment)), zoom_(zoom)
    {
        setCursor(Qt::PointingHandCursor);
        setToolTip("Replay this moment");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        std::string reasons;
        for (const auto& r : moment_.reasons()) reasons += (reasons.empty() ? "" : " \u00B7 ") + r;
        reasons_ = QString::fromStdString(reasons);
        setAccessibleName(momentTime(moment_.date, zoom_) + " " + reasons_);
    }
    QSize sizeHint() const override { return QSize(240, static_cast<int>(HudTheme::of(this).dense(27, 20))); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const HudTheme theme = HudTheme::of(this);
        const qreal h = height();
        paintStatusMark(painter, QPointF(4, h / 2), 7,
                        moment_.score >= 1 ? StatusLevel::critical : StatusLevel::elevated, theme);
        const QFont timeFont = hudNumberFont(HalvoraType::Style::callout, HalvoraFontWeight::medium);
        const QString time = momentTime(moment_.date, zoom_);
        const qreal timeWidth = QFontMetricsF(timeFont).horizontalAdvance(time);
        paintElided(painter, QRectF(16, 0, timeWidth + 1, h), time, timeFont, theme.text);
        const qreal reasonsLeft = 16 + timeWidth + 8;
        paintElided(painter, QRectF(reasonsLeft, 0, std::max<qreal>(0, width() - reasonsLeft - 30), h), reasons_,
                    hudFont(HalvoraType::Style::callout), theme.textSecondary);
        paintOverviewSymbol(painter, "play.circle", QRectF(width() - 18, (h - 15) / 2, 15, 15), 12, theme.accent);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            timeline_.setReplayDate(moment_.date);
    }

private:
    TimelineModel& timeline_;
    SlowMoment moment_;
    TimelineZoom zoom_;
    QString reasons_;
};

}  // namespace

BusiestAppsPanel::BusiestAppsPanel(OverviewContext& context, QWidget* parent) : HudCard(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(contentsMargins());
    layout->setSpacing(4);
    title_ = hudLabel("Busiest apps now", this);
    layout->addWidget(title_);
    layout->addSpacing(4);
    list_ = new AppsBehindList(context, MenuBarMetric::cpu, 6, this);
    layout->addWidget(list_);
    layout->addStretch(1);
}

void BusiestAppsPanel::refresh(const TimelineState& state)
{
    title_->setText(state.isReplaying() ? "Busiest apps then" : "Busiest apps now");
    list_->refresh(state);
}

QString BusiestAppsPanel::title() const { return title_->text(); }

SlowMomentsPanel::SlowMomentsPanel(TimelineModel& timeline, QWidget* parent) : HudCard(parent), timeline_(timeline)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(contentsMargins());
    layout_->setSpacing(6);
    title_ = hudLabel(QString(), this);
    layout_->addWidget(title_);
    empty_ = new HudText(QString(), hudFont(HalvoraType::Style::callout), HudTheme::Role::textSecondary, this);
    empty_->setWraps(true);
    layout_->addWidget(empty_);
    layout_->addStretch(1);
}

void SlowMomentsPanel::refresh(const TimelineState& state)
{
    title_->setText(QString("What slowed my Mac? \u00B7 ") + QString::fromLatin1(label(state.zoom).data()));
    empty_->setText(state.isEnabled ? "Nothing stood out. Busy moments show up here as history builds."
                                    : "History is off (Settings \u25B8 History).");
    empty_->setVisible(state.slowMoments.empty());
    // The rows are made again only when the moments or the zoom change.
    if (shown_ == state.slowMoments && shownZoom_ == state.zoom) return;
    shown_ = state.slowMoments;
    shownZoom_ = state.zoom;
    for (auto* entry : entries_) entry->deleteLater();
    entries_.clear();
    int index = 2;
    for (const auto& moment : state.slowMoments) {
        auto* row = new SlowMomentRow(timeline_, moment, state.zoom, this);
        layout_->insertWidget(index++, row);
        entries_.push_back(row);
    }
}

QString SlowMomentsPanel::title() const { return title_->text(); }
QString SlowMomentsPanel::emptyText() const { return empty_->isVisibleTo(this) ? empty_->text() : QString(); }

}  // namespace zentrol
