#include "Zentrol/ProcessList/ReplayProcessList.h"

#include <QFontMetricsF>
#include <QPainter>

#include "Zentrol/ProcessList/ProcessListTheme.h"
#include "Zentrol/Live/TimelineModel.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

namespace {

struct Card {
    QString title;
    TimelineMetric metric;
};

const Card cards[] = {{QStringLiteral("Top CPU"), TimelineMetric::cpu},
                      {QStringLiteral("Top memory"), TimelineMetric::memory},
                      {QStringLiteral("Top disk"), TimelineMetric::disk}};

constexpr qreal lineHeight = 22;

QString figure(const TimelineOffender& o, TimelineMetric metric)
{
    switch (metric) {
    case TimelineMetric::cpu: return QString::fromStdString(ZentrolFormat::cpuPercent(o.cpuPercent)) + QStringLiteral("%");
    case TimelineMetric::memory: return QString::fromStdString(ZentrolFormat::bytes(o.memoryBytes));
    case TimelineMetric::disk:
        return QString::fromStdString(ZentrolFormat::byteRate(static_cast<double>(o.diskReadRate + o.diskWriteRate)));
    }
    return {};
}

}  // namespace

ReplayProcessList::ReplayProcessList(TimelineModel& timeline, QWidget* parent) : QWidget(parent), timeline_(timeline)
{
    for (auto signal : {&TimelineModel::replayDateChanged, &TimelineModel::replayMomentChanged})
        connect(&timeline_, signal, this, qOverload<>(&QWidget::update));
}

std::optional<TimelineOffenderSnapshot> ReplayProcessList::snapshot() const
{
    if (!timeline_.isReplaying() || !timeline_.replayMoment()) return std::nullopt;
    return timeline_.replayMoment()->offenders;
}

std::vector<QString> ReplayProcessList::cardLines(TimelineMetric metric) const
{
    const auto snap = snapshot();
    std::vector<QString> lines;
    if (snap)
        for (const TimelineOffender& o : snap->top(metric, offenderCount)) lines.push_back(QString::fromStdString(o.name));
    if (lines.empty()) lines.push_back(QString::fromUtf8(emptyText));
    return lines;
}

QSize ReplayProcessList::sizeHint() const { return {480, 600}; }

qreal ReplayProcessList::cardHeight(size_t lines) const
{
    return 12 + 18 + 4 + std::max<size_t>(lines, 1) * lineHeight + 12;
}

std::vector<QRectF> ReplayProcessList::cardRects() const
{
    const auto snap = snapshot();
    std::vector<QRectF> rects;
    qreal y = 14;
    for (const Card& card : cards) {
        const size_t lines = snap ? snap->top(card.metric, offenderCount).size() : 0;
        const qreal h = cardHeight(lines);
        rects.emplace_back(14, y, std::max(0, width() - 28), h);
        y += h + 14;
    }
    return rects;
}

void ReplayProcessList::paintEvent(QPaintEvent*)
{
    const ProcessListTheme theme = ProcessListTheme::of(this, nullptr);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(rect(), theme.background);
    const auto snap = snapshot();
    const auto rects = cardRects();
    const QFont titleFont = ProcessListTheme::textFont(11, HalvoraFontWeight::semibold);
    const QFont nameFont = ProcessListTheme::textFont(12, HalvoraFontWeight::regular);
    const QFont numberFont = theme.numberFont(HalvoraType::Style::callout, HalvoraFontWeight::medium);
    for (size_t i = 0; i < std::size(cards); ++i) {
        const QRectF r = rects[i];
        p.setPen(QPen(theme.stroke, theme.increasedContrast ? 1 : 0.5));
        p.setBrush(theme.surface);
        const qreal inset = theme.increasedContrast ? 0.5 : 0.25;
        p.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), 12, 12);
        const QRectF inner = r.adjusted(12, 12, -12, -12);
        p.setFont(titleFont);
        p.setPen(theme.textSecondary);
        p.drawText(QRectF(inner.left(), inner.top(), inner.width(), 18), Qt::AlignVCenter | Qt::AlignLeft, cards[i].title);
        qreal y = inner.top() + 18 + 4;
        const auto top = snap ? snap->top(cards[i].metric, offenderCount) : std::vector<TimelineOffender>{};
        if (top.empty()) {
            p.setFont(ProcessListTheme::textFont(HalvoraType::Style::footnote));
            p.setPen(theme.textTertiary);
            p.drawText(QRectF(inner.left(), y, inner.width(), lineHeight), Qt::AlignVCenter | Qt::AlignLeft,
                       QString::fromUtf8(emptyText));
            continue;
        }
        for (const TimelineOffender& o : top) {
            const QString value = figure(o, cards[i].metric);
            const qreal valueWidth = 90;
            p.setFont(nameFont);
            p.setPen(theme.text);
            const QRectF nameBox(inner.left(), y, std::max<qreal>(0, inner.width() - valueWidth - 8), lineHeight);
            p.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                       QFontMetricsF(nameFont).elidedText(QString::fromStdString(o.name), Qt::ElideMiddle, nameBox.width()));
            p.setFont(numberFont);
            p.setPen(theme.textSecondary);
            p.drawText(QRectF(inner.right() - valueWidth, y, valueWidth, lineHeight), Qt::AlignVCenter | Qt::AlignRight,
                       value);
            y += lineHeight;
        }
    }
}

}  // namespace zentrol
