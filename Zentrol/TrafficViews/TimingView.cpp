#include "Zentrol/TrafficViews/TimingView.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "Zentrol/TrafficViews/TrafficTheme.h"

namespace zentrol {

namespace {

using Role = TrafficTheme::Role;
constexpr int inset = 12;
constexpr int gap = 8;
constexpr int nameColumn = 64;
constexpr int durationColumn = 74;
constexpr int rowHeight = 18;

int noteHeight(const QFont& font, const QString& text, int width)
{
    return QFontMetrics(font).boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap, text).height();
}

}  // namespace

TimingView::TimingView(const FlowTimings& timings, QWidget* parent) : QWidget(parent)
{
    setTimings(timings);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TimingView::setTimings(const FlowTimings& timings)
{
    model_ = FlowPresentation::timing(timings);
    updateGeometry();
    update();
}

qreal TimingView::barWidth(qreal track, double fraction)
{
    const qreal width = track * fraction;
    if (std::isnan(width)) return 2;
    return std::max<qreal>(2, std::min(width, track));
}

int TimingView::heightForWidth(int width) const
{
    const int text = width - 2 * inset;
    int h = inset + static_cast<int>(model_.rows.size()) * (rowHeight + gap) + 1 + gap + rowHeight + gap;
    const QFont body = TrafficTheme::font(HalvoraType::Style::subheadline);
    if (model_.reused) h += noteHeight(body, FlowPresentation::reusedNote, text) + gap;
    h += noteHeight(TrafficTheme::font(HalvoraType::Style::footnote), FlowPresentation::connectNote, text);
    return h + inset;
}

QSize TimingView::sizeHint() const { return {360, heightForWidth(360)}; }

void TimingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont body = TrafficTheme::font(HalvoraType::Style::subheadline);
    const QColor text = TrafficTheme::color(Role::text, this);
    const QColor secondary = TrafficTheme::color(Role::textSecondary, this);
    const QColor tertiary = TrafficTheme::color(Role::textTertiary, this);
    QColor bar = TrafficTheme::color(Role::accent, this);
    bar.setAlphaF(0.6f);
    const int width = this->width() - 2 * inset;
    int y = inset;
    p.setFont(body);
    for (const auto& row : model_.rows) {
        const QRect line(inset, y, width, rowHeight);
        p.setPen(secondary);
        p.drawText(QRect(line.left(), y, nameColumn, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(row.name));
        const qreal trackLeft = line.left() + nameColumn + gap;
        const qreal track = std::max(0, width - nameColumn - durationColumn - 2 * gap);
        QPainterPath path;
        path.addRoundedRect(QRectF(trackLeft, y + (rowHeight - 10) / 2.0, barWidth(track, row.fraction), 10), 3, 3);
        p.fillPath(path, bar);
        p.setPen(text);
        p.drawText(QRect(line.right() - durationColumn + 1, y, durationColumn, rowHeight),
                   Qt::AlignRight | Qt::AlignVCenter, QString::fromStdString(row.text));
        y += rowHeight + gap;
    }
    p.fillRect(QRect(inset, y, width, 1), TrafficTheme::color(Role::stroke, this));
    y += 1 + gap;
    p.setPen(secondary);
    p.drawText(QRect(inset, y, width, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Total"));
    p.setPen(text);
    p.drawText(QRect(inset, y, width, rowHeight), Qt::AlignRight | Qt::AlignVCenter,
               QString::fromStdString(model_.total));
    y += rowHeight + gap;
    p.setPen(tertiary);
    if (model_.reused) {
        const int h = noteHeight(body, FlowPresentation::reusedNote, width);
        p.drawText(QRect(inset, y, width, h), Qt::TextWordWrap, FlowPresentation::reusedNote);
        y += h + gap;
    }
    const QFont foot = TrafficTheme::font(HalvoraType::Style::footnote);
    p.setFont(foot);
    p.drawText(QRect(inset, y, width, noteHeight(foot, FlowPresentation::connectNote, width)), Qt::TextWordWrap,
               FlowPresentation::connectNote);
}

}  // namespace zentrol
