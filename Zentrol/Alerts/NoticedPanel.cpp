#include "Zentrol/Alerts/NoticedPanel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "Zentrol/Alerts/AlertLogStore.h"
#include "Zentrol/Alerts/AlertsUI.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Live/TimelineModel.h"
#include "core/alerts/AlertValueFormat.h"
#include "core/history/TimelineZoom.h"
#include "core/system/ZentrolFormat.h"
#include "Zentrol/Views/ViewReaders.h"

namespace zentrol {

namespace {

using Style = HalvoraType::Style;

QString q(const std::string& text) { return QString::fromStdString(text); }

QDateTime local(Date date) { return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.timeIntervalSince1970() * 1000)); }

QString shortTime(Date date) { return QLocale().toString(local(date).time(), QLocale::ShortFormat); }

const ZonedCalendar& calendar()
{
    static const ZonedCalendar shared(ZonedCalendar::currentTimeZoneID());
    return shared;
}

}  // namespace

void replayTimeline(TimelineModel& timeline, Date date, Date now)
{
    const double age = now - date;
    TimelineZoom zoom = TimelineZoom::month;
    for (auto candidate : EnumCases<TimelineZoom>::all)
        if (seconds(candidate) >= age) {
            zoom = candidate;
            break;
        }
    if (seconds(timeline.zoom()) < age) timeline.setZoom(zoom);
    timeline.setReplayDate(date);
}

// --- Panel ------------------------------------------------------------------------------------

NoticedPanel::NoticedPanel(AlertLogStore& log, ProcessMonitor& monitor, TimelineModel& timeline, QWidget* parent)
    : QWidget(parent), log_(log), monitor_(monitor), timeline_(timeline), layout_(new QVBoxLayout(this))
{
    // Rows reach 6 points past the text on either side; the rest is inset 12.
    layout_->setContentsMargins(6, 12, 6, 12);
    layout_->setSpacing(8);
    connect(&log_, &AlertLogStore::entriesChanged, this, &NoticedPanel::queueRebuild);
    connect(&log_, &AlertLogStore::unseenCountChanged, this, [this] {
        if (isVisible()) log_.markSeen();
    });
    refreshOnScreen(this, &monitor_, &ProcessMonitor::tickApplied, [this] { queueRebuild(); });
    connect(&monitor_, &ProcessMonitor::alertRulesChanged, this, &NoticedPanel::queueRebuild);
    rebuild();
}

void NoticedPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    log_.markSeen();
}

void NoticedPanel::setShowAll(bool all)
{
    showAll_ = all;
    rebuild();
}

void NoticedPanel::queueRebuild()
{
    if (queued_) return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

QString NoticedPanel::dayLabel(Date day, Date now, const ZonedCalendar& cal)
{
    const Date today = cal.startOfDay(now);
    const Date start = cal.startOfDay(day);
    if (start == today) return tr("Today");
    if (auto yesterday = cal.addingDays(today, -1); yesterday && start == *yesterday) return tr("Yesterday");
    return QLocale().toString(local(day).date(), QStringLiteral("dddd, d MMM"));
}

QString NoticedPanel::summary(const AlertLogGroup& group)
{
    QStringList parts;
    parts << tr("peak %1").arg(q(AlertLog::valueText(group.kind, group.peak)));
    if (group.longest >= 1 && group.kind != "lowDisk") parts << q(ZentrolFormat::duration(group.longest));
    if (group.count >= 2) parts << tr("first %1").arg(shortTime(group.first));
    return parts.join(QStringLiteral(" · "));
}

std::optional<NoticedPanel::Status> NoticedPanel::currentState(const AlertLogGroup& group, const ProcessMonitor& monitor)
{
    const auto kind = group.alertKind();
    if (!kind) return std::nullopt;
    const double threshold = monitor.alertRules().rule(*kind).threshold;
    const ProcessRow* app = nullptr;
    const QString wanted = q(group.app);
    for (const auto& row : monitor.appGroups())
        if (q(row.sample.name).compare(wanted, Qt::CaseInsensitive) == 0) {
            app = &row;
            break;
        }
    // A process outside any app group is known by its own name.
    if (!app)
        for (const auto& row : monitor.rows())
            if (q(row.sample.name).compare(wanted, Qt::CaseInsensitive) == 0) {
                app = &row;
                break;
            }
    const Status notRunning{tr("not running"), true};
    switch (*kind) {
    case AlertKind::cpu: {
        if (!app) return notRunning;
        const double cpu = app->cpuPercent.value_or(0);
        return Status{q(ZentrolFormat::cpuPercent(cpu)) + "%", threshold >= cpu};
    }
    case AlertKind::memoryGrowth:
    case AlertKind::appLimit:
    case AlertKind::devIdle:
        if (!app) return notRunning;
        return Status{q(ZentrolFormat::bytes(app->memoryBytes())), false};
    case AlertKind::diskWrite: {
        if (!app) return notRunning;
        const double rate = app->diskWriteRate().value_or(0);
        return Status{q(ZentrolFormat::byteRate(rate)), threshold >= rate};
    }
    case AlertKind::thermal: {
        static const char* names[] = {"Nominal", "Fair", "Serious", "Critical"};
        const int level = static_cast<int>(monitor.thermal());
        return Status{tr(names[std::clamp(level, 0, 3)]).toLower(), level <= 1};
    }
    case AlertKind::memoryPressure: {
        const auto pressure = monitor.pressure();
        const QString name = pressure == MemoryPressure::normal    ? tr("Normal")
                             : pressure == MemoryPressure::warning ? tr("Warning")
                                                                   : tr("Critical");
        return Status{name.toLower(), pressure == MemoryPressure::normal};
    }
    case AlertKind::networkBurst: {
        if (!monitor.network()) return std::nullopt;
        const double sum = monitor.network()->inPerSec + monitor.network()->outPerSec;
        return Status{q(ZentrolFormat::byteRate(sum)), threshold >= sum};
    }
    case AlertKind::lowDisk: {
        const auto& volume = monitor.hardware().startupVolume();
        if (!volume) return std::nullopt;
        const double available = static_cast<double>(volume->availableBytes);
        return Status{q(AlertValueFormat::gigabytes(available)), available >= threshold};
    }
    case AlertKind::temperature: {
        const auto& sensors = monitor.hardware().sensors();
        if (!sensors) return std::nullopt;
        const auto hottest = sensors->hottest(SensorGroup::cpu);
        if (!hottest) return std::nullopt;
        return Status{QString::number(static_cast<long long>(std::round(hottest->celsius))) + QStringLiteral("°"),
                      threshold >= hottest->celsius};
    }
    }
    return std::nullopt;
}

std::optional<NoticedPanel::Status> NoticedPanel::statusText(const AlertLogGroup& group) const
{
    const Date now = monitor_.clock().now();
    if (calendar().startOfDay(group.last) != calendar().startOfDay(now)) return std::nullopt;
    auto state = currentState(group, monitor_);
    if (!state) return std::nullopt;
    if (state->text == tr("not running")) return state;
    state->text = state->resolved ? tr("now %1 — resolved").arg(state->text) : tr("now %1").arg(state->text);
    return state;
}

void NoticedPanel::rebuild()
{
    queued_ = false;
    clearLayout(layout_);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(6, 0, 6, 0);
    header->addWidget(alertsLabel(tr("NOTICED"), Style::sectionLabel, AlertsTone::secondary));
    header->addStretch(1);
    if (!log_.entries().empty()) {
        auto* exportButton = new AlertsLinkButton(tr("Export CSV…"), Style::subheadline);
        connect(exportButton, &QAbstractButton::clicked, this, [this] { log_.exportCSV(this); });
        header->addWidget(exportButton);
    }
    layout_->addLayout(header);

    const auto days = AlertLog::days(log_.entries(), calendar());
    if (days.empty()) {
        const QString text = monitor_.alertRules().hasEnabledRules()
                                 ? tr("Nothing yet. Alerts that fire are kept here for 90 days.")
                                 : tr("Turn on alerts in Settings ▸ Alerts; what they catch is kept here for 90 days.");
        auto* label = alertsLabel(text, Style::callout, AlertsTone::secondary);
        label->setWrapWidth(4000);
        label->setMinimumWidth(40);
        auto* inset = new QHBoxLayout;
        inset->setContentsMargins(6, 0, 6, 0);
        inset->addWidget(label);
        layout_->addLayout(inset);
    }
    const Date now = monitor_.clock().now();
    const size_t shown = showAll_ || days.size() <= 3 ? days.size() : 3;
    for (size_t i = 0; i < shown; ++i) {
        auto* section = new QVBoxLayout;
        section->setContentsMargins(0, 0, 0, 0);
        section->setSpacing(2);
        section->addSpacing(2);
        auto* dayRow = new QHBoxLayout;
        dayRow->setContentsMargins(6, 0, 6, 0);
        dayRow->addWidget(alertsLabel(dayLabel(days[i].day, now, calendar()).toUpper(), Style::sectionLabel, AlertsTone::secondary));
        section->addLayout(dayRow);
        for (const auto& group : days[i].groups) {
            auto* row = new NoticedRow(group, statusText(group));
            connect(row, &QAbstractButton::clicked, this,
                    [this, date = group.latest.date] { replayTimeline(timeline_, date, monitor_.clock().now()); });
            section->addWidget(row);
        }
        layout_->addLayout(section);
    }
    if (days.size() >= 4) {
        auto* more = new AlertsLinkButton(showAll_ ? tr("Show Fewer Days") : tr("Show All %1 Days").arg(days.size()),
                                          Style::subheadline);
        connect(more, &QAbstractButton::clicked, this, [this] {
            showAll_ = !showAll_;
            queueRebuild();
        });
        auto* moreRow = new QHBoxLayout;
        moreRow->setContentsMargins(6, 0, 6, 0);
        moreRow->addWidget(more, 0, Qt::AlignLeft);
        moreRow->addStretch(1);
        layout_->addLayout(moreRow);
    }
    layout_->addStretch(1);
}

void NoticedPanel::paintEvent(QPaintEvent*)
{
    const auto c = AlertsColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal border = c.increasedContrast ? 1.0 : 0.5;
    painter.setPen(QPen(c.stroke, border));
    painter.setBrush(c.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), 12, 12);
}

// --- Row ------------------------------------------------------------------------------------------

NoticedRow::NoticedRow(AlertLogGroup group, std::optional<NoticedPanel::Status> status, QWidget* parent)
    : QAbstractButton(parent), group_(std::move(group)), status_(std::move(status))
{
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("Replay %1").arg(QLocale().toString(local(group_.latest.date), QLocale::ShortFormat)));
    setAccessibleName(q(group_.latest.title));
    setAccessibleDescription(tr("Replays that moment"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString NoticedRow::kindSymbol(const std::string& kind)
{
    const auto k = fromRawValue<AlertKind>(kind);
    if (!k) return QStringLiteral("bell");
    switch (*k) {
    case AlertKind::cpu:
    case AlertKind::appLimit: return QStringLiteral("cpu");
    case AlertKind::memoryGrowth:
    case AlertKind::memoryPressure: return QStringLiteral("memorychip");
    case AlertKind::diskWrite:
    case AlertKind::lowDisk: return QStringLiteral("internaldrive");
    case AlertKind::thermal:
    case AlertKind::temperature: return QStringLiteral("thermometer.medium");
    case AlertKind::networkBurst: return QStringLiteral("network");
    case AlertKind::devIdle: return QStringLiteral("moon.zzz");
    }
    return QStringLiteral("bell");
}

QSize NoticedRow::sizeHint() const
{
    const QFontMetricsF title(HalvoraLabel::systemFont(12, QFont::Medium));
    const QFontMetricsF foot(HalvoraType::font(Style::footnote));
    return {320, qCeil(4 + title.height() + 1 + foot.height() + 4)};
}

void NoticedRow::paintEvent(QPaintEvent*)
{
    const auto c = AlertsColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The row reaches 6 points past the panel's text on each side.
    const QRectF area = QRectF(rect());
    if (underMouse()) {
        QColor hover = c.text;
        hover.setAlphaF(c.dark ? 0.08 : 0.05);
        p.setPen(Qt::NoPen);
        p.setBrush(hover);
        p.drawRoundedRect(area, 8, 8);
    }
    const QFont titleFont = HalvoraLabel::systemFont(12, QFont::Medium);
    const QFont footFont = HalvoraType::font(Style::footnote);
    const QFontMetricsF titleMetrics(titleFont), footMetrics(footFont);
    const qreal left = 6, top = 4;
    paintAlertsSymbol(p, kindSymbol(group_.kind), QRectF(left, top, 16, titleMetrics.height()), 11,
                      c.level(StatusLevel::elevated));

    // Right side: the last time, then the status before it.
    const QFont timeFont = HalvoraType::spec(Style::subheadline).withTabularDigits(true).font();
    const QFontMetricsF timeMetrics(timeFont);
    const QString time = shortTime(group_.last);
    const qreal timeWidth = timeMetrics.horizontalAdvance(time);
    qreal right = area.width() - 6;
    p.setFont(timeFont);
    p.setPen(c.tertiary);
    p.drawText(QRectF(right - timeWidth, 0, timeWidth, area.height()), Qt::AlignRight | Qt::AlignVCenter, time);
    right -= timeWidth + 8;
    if (status_) {
        const QFont statusFont = HalvoraType::spec(Style::caption).withTabularDigits(true).font();
        const QFontMetricsF statusMetrics(statusFont);
        const qreal w = std::min(statusMetrics.horizontalAdvance(status_->text), right * 0.45);
        p.setFont(statusFont);
        p.setPen(c.level(status_->resolved ? StatusLevel::normal : StatusLevel::elevated));
        p.drawText(QRectF(right - w, 0, w, area.height()), Qt::AlignRight | Qt::AlignVCenter,
                   statusMetrics.elidedText(status_->text, Qt::ElideRight, w));
        right -= w + 8;
    }

    const qreal textLeft = left + 16 + 8;
    qreal available = std::max<qreal>(0, right - textLeft);
    QString count;
    qreal capsuleWidth = 0;
    const QFont countFont = HalvoraType::spec(Style::footnote).withWeight(HalvoraFontWeight::semibold).withTabularDigits(true).font();
    if (group_.count >= 2) {
        count = QStringLiteral("×%1").arg(group_.count);
        capsuleWidth = QFontMetricsF(countFont).horizontalAdvance(count) + 10;
    }
    const QString title = titleMetrics.elidedText(q(group_.latest.title), Qt::ElideRight,
                                                  std::max<qreal>(0, available - (capsuleWidth ? capsuleWidth + 5 : 0)));
    p.setFont(titleFont);
    p.setPen(c.text);
    const QRectF titleRect(textLeft, top, titleMetrics.horizontalAdvance(title) + 1, titleMetrics.height());
    p.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!count.isEmpty()) {
        const qreal h = QFontMetricsF(countFont).height() + 2;
        const QRectF capsule(titleRect.right() + 5, titleRect.center().y() - h / 2, capsuleWidth, h);
        p.setPen(Qt::NoPen);
        p.setBrush(c.dark ? c.elevated.lighter(125) : c.elevated.darker(106));
        p.drawRoundedRect(capsule, h / 2, h / 2);
        p.setFont(countFont);
        p.setPen(c.secondary);
        p.drawText(capsule, Qt::AlignCenter, count);
    }
    p.setFont(footFont);
    p.setPen(c.secondary);
    const QString summaryText = footMetrics.elidedText(NoticedPanel::summary(group_), Qt::ElideRight, available);
    p.drawText(QRectF(textLeft, titleRect.bottom() + 1, available, footMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               summaryText);
}

}  // namespace zentrol
