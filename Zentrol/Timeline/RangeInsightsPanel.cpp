#include "Zentrol/Timeline/RangeInsightsPanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "Zentrol/Timeline/TimelineDrawing.h"
#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Timeline/TimelineRangeModel.h"
#include "core/system/AssertionSummary.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

using T = HalvoraThemeColor::Token;
using namespace TimelineDrawing;

namespace {

constexpr qreal pad = 12;
constexpr qreal rowGap = 10;
constexpr qreal headerHeight = 22;
constexpr qreal cellHeight = 66;
constexpr qreal appsHeaderHeight = 24;
constexpr qreal appRowHeight = 34;
constexpr qreal footHeight = 16;

QString q(const std::string& s) { return QString::fromStdString(s); }

QString metricLabel(RangeAppMetric metric)
{
    switch (metric) {
    case RangeAppMetric::cpu: return QStringLiteral("CPU");
    case RangeAppMetric::memory: return QStringLiteral("Memory");
    case RangeAppMetric::disk: return QStringLiteral("Disk");
    }
    return QStringLiteral("CPU");
}

double appValue(const RangeApp& app, RangeAppMetric metric)
{
    switch (metric) {
    case RangeAppMetric::cpu: return app.cpuSeconds;
    case RangeAppMetric::memory: return static_cast<double>(app.averageMemory);
    case RangeAppMetric::disk: return app.diskBytes;
    }
    return 0;
}

double barFraction(double value, double max)
{
    if (!std::isfinite(value) || !(value > 0) || !(max > 0)) return 0;
    return std::max(0.02, std::min(1.0, std::sqrt(value / max)));
}

QFont styled(HalvoraType::Style style, bool numbers = false, QFont::Weight weight = QFont::Normal)
{
    QFont font = HalvoraType::font(style);
    if (numbers) font.setFamily(HalvoraType::tabularFamily());
    if (weight != QFont::Normal) font.setWeight(weight);
    return font;
}

QFont hudLabelFont()
{
    QFont font = HalvoraType::font(HalvoraType::Style::sectionLabel);
    return font;
}

}  // namespace

RangeInsightsPanel::RangeInsightsPanel(TimelineModel& timeline, TimelineRangeModel& range, QWidget* parent)
    : QWidget(parent), timeline_(timeline), range_(range)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Everything the panel describes: a change asks for a recomputation.
    for (auto signal : {&TimelineModel::zoomChanged, &TimelineModel::summaryChanged})
        connect(&timeline_, signal, this, &RangeInsightsPanel::refreshRange);
    for (auto signal : {&TimelineRangeModel::selectionChanged, &TimelineRangeModel::metricChanged,
                        &TimelineRangeModel::highlightedAppChanged})
        connect(&range_, signal, this, &RangeInsightsPanel::refreshRange);
    connect(&range_, &TimelineRangeModel::resultsChanged, this, [this] {
        updateGeometry();
        update();
    });
    connect(&range_, &TimelineRangeModel::loadingChanged, this, qOverload<>(&QWidget::update));
    refreshRange();
}

void RangeInsightsPanel::refreshRange()
{
    range_.refresh(timeline_);
    update();
}

QString RangeInsightsPanel::titleText() const
{
    if (range_.selection()) return QStringLiteral("In the selected span");
    return QStringLiteral("In this ") + zoomLabel(timeline_.zoom());
}

QString RangeInsightsPanel::boundsText() const
{
    const auto range = range_.effectiveRange(timeline_);
    QString upper = shortTime(range.upper);
    if (!sameDay(range.lower, range.upper)) upper = abbreviatedDate(range.upper) + QStringLiteral(", ") + upper;
    return abbreviatedDate(range.lower) + QStringLiteral(", ") + shortTime(range.lower) + QStringLiteral(" – ")
        + upper;
}

QString RangeInsightsPanel::limitText(const TimelinePeaks& peaks)
{
    if (!(peaks.recordedSeconds > 0)) return q(std::string(ZentrolFormat::placeholder));
    QStringList parts;
    if (peaks.throttledSeconds >= 60)
        parts << QStringLiteral("Throttled ") + q(AssertionSummary::durationText(peaks.throttledSeconds));
    if (peaks.pressureSeconds >= 60)
        parts << QStringLiteral("Pressure ") + q(AssertionSummary::durationText(peaks.pressureSeconds));
    return parts.isEmpty() ? QStringLiteral("None") : parts.join(QStringLiteral(" · "));
}

QString RangeInsightsPanel::appValueText(const RangeApp& app, RangeAppMetric metric)
{
    switch (metric) {
    case RangeAppMetric::cpu: {
        const double minutes = app.cpuSeconds / 60;
        return minutes >= 1 ? QString::asprintf("%.0f CPU-min", minutes) : QString::asprintf("%.1f CPU-min", minutes);
    }
    case RangeAppMetric::memory: return QStringLiteral("avg ") + q(ZentrolFormat::bytes(app.averageMemory));
    case RangeAppMetric::disk:
        return q(ZentrolFormat::bytes(static_cast<uint64_t>(std::max(0.0, app.diskBytes))));
    }
    return {};
}

std::vector<RangeInsightsPanel::Cell> RangeInsightsPanel::peakCells(const TimelinePeaks& peaks)
{
    const bool recorded = peaks.recordedSeconds > 0;
    std::vector<Cell> cells;
    Cell cpu{QStringLiteral("Highest CPU"), {}, std::nullopt, 0};
    if (peaks.cpu) {
        cpu.value = q(ZentrolFormat::percent(peaks.cpu->value));
        cpu.date = peaks.cpu->date;
        const double v = peaks.cpu->value;
        cpu.level = v >= 0.85 ? 2 : v >= 0.6 ? 1 : 0;
    }
    cells.push_back(cpu);
    Cell pressure{QStringLiteral("Worst pressure"), recorded ? QStringLiteral("Normal") : QString(), std::nullopt, 0};
    if (peaks.pressure) {
        const long v = std::lround(peaks.pressure->value);
        pressure.value = v == 1 ? QStringLiteral("Normal") : v == 4 ? QStringLiteral("Critical") : QStringLiteral("Warning");
        pressure.date = peaks.pressure->date;
        pressure.level = peaks.pressure->value >= 4 ? 2 : 1;
    }
    cells.push_back(pressure);
    Cell thermal{QStringLiteral("Hottest"), recorded ? QStringLiteral("Nominal") : QString(), std::nullopt, 0};
    if (peaks.thermal) {
        const long v = std::lround(peaks.thermal->value);
        thermal.value = v == 0   ? QStringLiteral("Nominal")
            : v == 1             ? QStringLiteral("Fair")
            : v == 3             ? QStringLiteral("Critical")
                                 : QStringLiteral("Serious");
        thermal.date = peaks.thermal->date;
        const double t = std::trunc(peaks.thermal->value);
        thermal.level = t == 1 ? 1 : (t == 2 || t == 3) ? 2 : 0;
    }
    cells.push_back(thermal);
    if (peaks.batteryDrain)
        cells.push_back({QStringLiteral("Battery drain"), q(ZentrolFormat::watts(peaks.batteryDrain->value)),
                         peaks.batteryDrain->date, 0});
    return cells;
}

int RangeInsightsPanel::heightForWidth(int) const
{
    const size_t rows = std::max<size_t>(1, range_.topApps().size());
    const qreal appsHeight = range_.topApps().empty() ? 20 : static_cast<qreal>(rows) * appRowHeight;
    return static_cast<int>(std::ceil(pad * 2 + headerHeight + cellHeight + appsHeaderHeight + appsHeight + footHeight
                                      + rowGap * 4));
}

void RangeInsightsPanel::layoutHits(std::vector<Hit>* hits, QPainter* p) const
{
    const QRectF frame = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    const QColor text = color(T::text, this);
    const QColor secondary = color(T::textSecondary, this);
    const QColor tertiary = color(T::textTertiary, this);
    const QColor accent = color(T::accent, this);
    qreal y = frame.top();

    // Header row.
    if (p) {
        p->setFont(hudLabelFont());
        p->setPen(secondary);
    }
    const QString title = titleText().toUpper();
    const qreal titleWidth = QFontMetricsF(hudLabelFont()).horizontalAdvance(title);
    if (p) p->drawText(QRectF(frame.left(), y, titleWidth + 2, headerHeight), Qt::AlignVCenter, title);
    qreal x = frame.left() + titleWidth + 8;
    const QFont boundsFont = styled(HalvoraType::Style::subheadline, true);
    const QString bounds = boundsText();
    const qreal boundsWidth = QFontMetricsF(boundsFont).horizontalAdvance(bounds);
    if (p) {
        p->setFont(boundsFont);
        p->setPen(tertiary);
        p->drawText(QRectF(x, y, boundsWidth + 2, headerHeight), Qt::AlignVCenter, bounds);
    }
    x += boundsWidth + 8;
    if (range_.selection()) {
        const QFont linkFont = styled(HalvoraType::Style::subheadline);
        const QString clear = QStringLiteral("Clear Selection");
        const QRectF link(x, y, QFontMetricsF(linkFont).horizontalAdvance(clear) + 2, headerHeight);
        if (p) {
            p->setFont(linkFont);
            p->setPen(HalvoraThemeColor::accentText(this));
            p->drawText(link, Qt::AlignVCenter, clear);
        }
        if (hits) hits->push_back({link, [this] { range_.setSelection(std::nullopt); }, QStringLiteral("Esc")});
    }
    if (range_.isLoading() && p) {
        p->setPen(tertiary);
        p->setFont(styled(HalvoraType::Style::footnote));
        p->drawText(QRectF(frame.right() - 80, y, 80, headerHeight), Qt::AlignVCenter | Qt::AlignRight,
                    QStringLiteral("Updating…"));
    }
    y += headerHeight + rowGap;

    // Peaks strip.
    const auto cells = peakCells(range_.peaks());
    const size_t count = cells.size() + 1;
    const qreal cellWidth = (frame.width() - 8 * static_cast<qreal>(count - 1)) / static_cast<qreal>(count);
    for (size_t i = 0; i < count; ++i) {
        const QRectF cell(frame.left() + static_cast<qreal>(i) * (cellWidth + 8), y, cellWidth, cellHeight);
        const QRectF inner = cell.adjusted(10, 8, -10, -8);
        QString cellTitle;
        QString value;
        QString dateLine;
        QColor mark;
        QColor valueColor = text;
        if (i < cells.size()) {
            const Cell& c = cells[i];
            cellTitle = c.title;
            value = c.value.isEmpty() ? q(std::string(ZentrolFormat::placeholder)) : c.value;
            mark = levelColor(c.level == 2 ? Level::critical : c.level == 1 ? Level::elevated : Level::normal, this);
            if (c.date) {
                dateLine = shortTime(*c.date);
                if (timeline_.zoom() != TimelineZoom::hour && timeline_.zoom() != TimelineZoom::day)
                    dateLine = abbreviatedDate(*c.date) + QStringLiteral(", ") + dateLine;
                const Date date = *c.date;
                if (hits) hits->push_back({cell, [this, date] { timeline_.jumpTo(date); }, QStringLiteral("Replay this moment")});
            }
        } else {
            cellTitle = QStringLiteral("Time at a limit");
            value = limitText(range_.peaks());
            const auto& peaks = range_.peaks();
            if (peaks.throttledSeconds + peaks.pressureSeconds > 0) valueColor = levelColor(Level::elevated, this);
        }
        if (!p) continue;
        paintCard(*p, cell, 10, this, T::elevated);
        p->setFont(hudLabelFont());
        p->setPen(secondary);
        p->drawText(QRectF(inner.left(), inner.top(), inner.width(), 16), Qt::AlignVCenter,
                    QFontMetricsF(hudLabelFont()).elidedText(cellTitle.toUpper(), Qt::ElideRight, inner.width()));
        qreal vx = inner.left();
        if (mark.isValid()) {
            p->setPen(Qt::NoPen);
            p->setBrush(mark);
            p->drawEllipse(QPointF(vx + 3, inner.top() + 28), 3, 3);
            vx += 11;
        }
        const QFont valueFont = styled(HalvoraType::Style::headline, true);
        p->setFont(valueFont);
        p->setPen(valueColor);
        p->drawText(QRectF(vx, inner.top() + 18, inner.right() - vx, 20), Qt::AlignVCenter,
                    QFontMetricsF(valueFont).elidedText(value, Qt::ElideRight, inner.right() - vx));
        // The tertiary level shows too faint in digits this small on the
        // cell at 1x: the time takes the next level.
        p->setFont(styled(HalvoraType::Style::footnote, true));
        p->setPen(secondary);
        p->drawText(QRectF(inner.left(), inner.top() + 38, inner.width(), 14), Qt::AlignVCenter, dateLine);
    }
    y += cellHeight + rowGap;

    // Heaviest apps header and the metric picker.
    if (p) {
        p->setFont(hudLabelFont());
        p->setPen(secondary);
        p->drawText(QRectF(frame.left(), y, 200, appsHeaderHeight), Qt::AlignVCenter,
                    QStringLiteral("Heaviest apps").toUpper());
    }
    const qreal pickerWidth = 180;
    const QRectF picker(frame.right() - pickerWidth, y + 1, pickerWidth, appsHeaderHeight - 2);
    if (p) {
        p->setPen(QPen(color(T::separator, this), 1));
        p->setBrush(color(T::background, this));
        p->drawRoundedRect(picker.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    const auto& metrics = EnumCases<RangeAppMetric>::all;
    for (size_t i = 0; i < metrics.size(); ++i) {
        const qreal w = pickerWidth / static_cast<qreal>(metrics.size());
        const QRectF seg(picker.left() + w * static_cast<qreal>(i), picker.top(), w, picker.height());
        const RangeAppMetric metric = metrics[i];
        const bool on = metric == range_.metric();
        if (p) {
            if (on) {
                p->setPen(Qt::NoPen);
                p->setBrush(accent);
                p->drawRoundedRect(seg.adjusted(2, 2, -2, -2), 4, 4);
            }
            // Medium, not regular: at 1x a regular stem this small shows
            // its colour in no whole pixel, and reads fainter than its level.
            p->setFont(styled(HalvoraType::Style::footnote, false, on ? QFont::DemiBold : QFont::Medium));
            p->setPen(on ? HalvoraThemeColor::textOn(accent, this) : secondary);
            p->drawText(seg, Qt::AlignCenter, metricLabel(metric));
        }
        if (hits) hits->push_back({seg, [this, metric] { range_.setMetric(metric); }, QStringLiteral("Rank by")});
    }
    y += appsHeaderHeight + rowGap;

    // Heaviest apps list.
    const auto& apps = range_.topApps();
    if (apps.empty()) {
        if (p) {
            p->setFont(styled(HalvoraType::Style::callout));
            p->setPen(secondary);
            p->drawText(QRectF(frame.left(), y, frame.width(), 20), Qt::AlignVCenter,
                        QStringLiteral("No apps recorded in this range."));
        }
        y += 20;
    } else {
        double max = 0;
        for (const RangeApp& app : apps) max = std::max(max, appValue(app, range_.metric()));
        if (!(max > 0)) max = 1;
        for (const RangeApp& app : apps) {
            const QRectF row(frame.left(), y, frame.width(), appRowHeight - 3);
            const QString name = QString::fromStdString(app.name);
            const bool highlighted = range_.highlightedApp() == app.name;
            if (p) {
                if (highlighted) {
                    QColor band = accent;
                    band.setAlphaF(0.14f);
                    p->setPen(Qt::NoPen);
                    p->setBrush(band);
                    p->drawRoundedRect(row, 6, 6);
                }
                const QFont nameFont = styled(HalvoraType::Style::callout, false, QFont::Medium);
                p->setFont(nameFont);
                p->setPen(text);
                const qreal nameWidth = std::min<qreal>(row.width() * 0.35, 260);
                p->drawText(QRectF(row.left() + 6, row.top(), nameWidth, 17), Qt::AlignVCenter,
                            QFontMetricsF(nameFont).elidedText(name, Qt::ElideRight, nameWidth));
                p->setFont(styled(HalvoraType::Style::footnote, true));
                p->setPen(secondary);
                p->drawText(QRectF(row.left() + 6, row.top() + 16, nameWidth, 14), Qt::AlignVCenter,
                            appValueText(app, range_.metric()));
                const QRectF track(row.left() + nameWidth + 18, row.center().y() - 3, row.width() - nameWidth - 26, 6);
                QColor trough = color(T::textTertiary, this);
                trough.setAlphaF(0.18f);
                p->setBrush(trough);
                p->drawRoundedRect(track, 3, 3);
                QRectF fill = track;
                fill.setWidth(track.width() * barFraction(appValue(app, range_.metric()), max));
                p->setBrush(highlighted ? levelColor(Level::elevated, this) : accent);
                p->drawRoundedRect(fill, 3, 3);
            }
            const std::string appName = app.name;
            if (hits)
                hits->push_back({row,
                                 [this, appName, highlighted] {
                                     range_.setHighlightedApp(highlighted ? std::nullopt
                                                                          : std::optional<std::string>(appName));
                                 },
                                 highlighted ? QStringLiteral("Stop highlighting ") + name
                                             : QStringLiteral("Highlight ") + name + QStringLiteral(" on the CPU chart")});
            y += appRowHeight;
        }
    }
    y += rowGap;
    if (p) {
        p->setFont(styled(HalvoraType::Style::footnote));
        p->setPen(tertiary);
        p->drawText(QRectF(frame.left(), y, frame.width(), footHeight), Qt::AlignVCenter,
                    QStringLiteral("⇧-drag on the timeline to pick a span."));
    }
}

void RangeInsightsPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QRectF(rect()), 12, this);
    hits_.clear();
    layoutHits(&hits_, &p);
}

void RangeInsightsPanel::mousePressEvent(QMouseEvent* event)
{
    if (hits_.empty()) layoutHits(&hits_, nullptr);
    for (const Hit& hit : hits_) {
        if (hit.rect.contains(event->position())) {
            auto action = hit.action;
            action();
            return;
        }
    }
}

void RangeInsightsPanel::mouseMoveEvent(QMouseEvent* event)
{
    for (const Hit& hit : hits_) {
        if (hit.rect.contains(event->position())) {
            setCursor(Qt::PointingHandCursor);
            setToolTip(hit.tip);
            return;
        }
    }
    unsetCursor();
    setToolTip({});
}

void RangeInsightsPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && range_.selection()) {
        range_.setSelection(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace zentrol
