#include "Zentrol/Hardware/MemoryPressureViews.h"

#include <QPainter>
#include <QPainterPath>

#include <optional>

#include "Zentrol/Live/HardwareStore.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

PressureBandStrip::PressureBandStrip(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(accessibilityText({}, zoom_));
}

void PressureBandStrip::setWindow(std::vector<TimelineSample> series, TimelineZoom zoom, Date windowStart)
{
    series_ = std::move(series);
    zoom_ = zoom;
    windowStart_ = windowStart;
    setAccessibleName(accessibilityText(series_, zoom_));
    update();
}

double PressureBandStrip::windowSeconds(TimelineZoom zoom)
{
    switch (zoom) {
    case TimelineZoom::hour: return 3600;
    case TimelineZoom::day: return 86400;
    case TimelineZoom::week: return 604800;
    case TimelineZoom::month: return 2592000;
    }
    return 3600;
}

QString PressureBandStrip::windowLabel(TimelineZoom zoom)
{
    switch (zoom) {
    case TimelineZoom::hour: return "1 h";
    case TimelineZoom::day: return "24 h";
    case TimelineZoom::week: return "7 d";
    case TimelineZoom::month: return "30 d";
    }
    return "1 h";
}

QString PressureBandStrip::accessibilityText(const std::vector<TimelineSample>& series, TimelineZoom zoom)
{
    double elevated = 0;
    for (const auto& s : series)
        if (s.pressure >= 2) elevated += s.span;
    if (elevated > 0)
        return "Memory pressure was elevated for " + QString::fromStdString(ZentrolFormat::duration(elevated)) +
               " in the last " + windowLabel(zoom);
    return "Memory pressure stayed normal in the last " + windowLabel(zoom);
}

QSize PressureBandStrip::sizeHint() const
{
    return {300, static_cast<int>(std::ceil(QFontMetricsF(HardwareStyle::font(HalvoraType::Style::sectionLabel)).height())) + 4 + 6};
}

void PressureBandStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const HardwareStyle s = HardwareStyle::of(this);
    const QFont label = HardwareStyle::font(HalvoraType::Style::sectionLabel);
    const qreal labelHeight = std::ceil(QFontMetricsF(label).height());
    HardwareCardText::paint(p, QRectF(0, 0, width(), labelHeight), "Memory pressure", label, s.textSecondary);
    const QRectF band(0, labelHeight + 4, width(), 6);
    QPainterPath track;
    track.addRoundedRect(band, 2, 2);
    p.fillPath(track, s.faintFill);
    p.setClipPath(track);
    const double length = windowSeconds(zoom_);
    // Touching samples of one level are filled as one run, so no seams show
    // between them.
    struct Run {
        double left, right;
        int severity;
    };
    std::optional<Run> run;
    const auto flush = [&] {
        if (run) p.fillRect(QRectF(run->left, band.top(), run->right - run->left, band.height()), s.level(run->severity));
        run.reset();
    };
    for (const auto& sample : series_) {
        if (sample.pressure < 2) {
            flush();
            continue;
        }
        const int severity = sample.pressure == 4 ? 2 : 1;
        const double x = (sample.date.timeIntervalSince(windowStart_) - sample.span / 2.0) / length * band.width();
        const double w = std::max(sample.span / length * band.width(), 1.0);
        if (run && run->severity == severity && x <= run->right + 0.5) {
            run->right = std::max(run->right, x + w);
            continue;
        }
        flush();
        run = Run{x, x + w, severity};
    }
    flush();
}

SwapPanel::SwapPanel(HardwareStore& store, QWidget* parent) : HardwareCard("Swap used", parent), store_(store)
{
    connect(&store_, &HardwareStore::swapChanged, this, &SwapPanel::refresh);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refresh();
}

void SwapPanel::refresh()
{
    const auto& swap = store_.swap();
    const bool inUse = swap && swap->usedBytes > 0;
    setVisible(inUse);
    if (inUse) setAccessibleName("Swap used " + QString::fromStdString(swap->text()));
    update();
}

void SwapPanel::paintContent(QPainter& p, const HardwareStyle& s)
{
    const auto& swap = store_.swap();
    if (!swap || swap->usedBytes == 0) return;
    paintText(p, titleRect(), QString::fromStdString(swap->text()),
              HardwareStyle::numberFont(HalvoraType::Style::callout, QFont::Medium), s.text, Qt::AlignRight | Qt::AlignVCenter);
    const QRectF chart(padding, contentTop() - 2, width() - 2 * padding, 50);
    const auto values = store_.swapHistory().elements();
    const double maximum = swap->totalBytes ? static_cast<double>(swap->totalBytes) : 1.0;
    const QColor color = s.level(1);
    p.setPen(QPen(s.faintFill, 1));
    p.drawLine(QPointF(chart.left(), chart.bottom()), QPointF(chart.right(), chart.bottom()));
    if (values.empty()) return;
    const size_t capacity = 60;
    const qreal step = chart.width() / (capacity - 1);
    const qreal startX = chart.right() - step * static_cast<qreal>(values.size() - 1);
    QPainterPath line;
    for (size_t i = 0; i < values.size(); ++i) {
        const qreal x = startX + step * static_cast<qreal>(i);
        const qreal y = chart.bottom() - std::clamp(values[i] / maximum, 0.0, 1.0) * chart.height();
        if (i == 0) line.moveTo(x, y);
        else line.lineTo(x, y);
    }
    QPainterPath area = line;
    area.lineTo(chart.right(), chart.bottom());
    area.lineTo(startX, chart.bottom());
    area.closeSubpath();
    QColor fill = color;
    fill.setAlphaF(0.2);
    p.fillPath(area, fill);
    p.setPen(QPen(color, 1.4));
    p.drawPath(line);
}

}  // namespace zentrol
