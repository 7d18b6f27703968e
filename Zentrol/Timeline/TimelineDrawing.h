#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

#include "core/common/Date.h"
#include "core/history/TimelineZoom.h"
#include "halvora/HalvoraThemeColor.h"

class QWidget;

namespace zentrol {

class TimelineModel;
class TimelineRangeModel;

// Shared colours, texts and drawing of the timeline views.
namespace TimelineDrawing {

enum class Level { normal, elevated, critical };

QColor color(HalvoraThemeColor::Token token, const QWidget* widget);
bool isDark(const QWidget* widget);
bool increasedContrast(const QWidget* widget);
QColor levelColor(Level level, const QWidget* widget);
QColor seriesColor(bool secondary, const QWidget* widget);
// The card edge: 1 pt with increased contrast, a hairline otherwise.
qreal strokeWidth(const QWidget* widget);
void paintCard(QPainter& p, const QRectF& rect, qreal radius, const QWidget* widget,
               HalvoraThemeColor::Token fill = HalvoraThemeColor::Token::surface);

QString abbreviatedDate(Date date);
QString shortTime(Date date);
QString standardTime(Date date);
bool sameDay(Date a, Date b);
QString zoomLabel(TimelineZoom zoom);

// An area chart: `values` scaled to `maxValue`, or else to the nice ceiling
// of the larger of both series' peaks and `floor`.
struct AreaChart {
    std::vector<double> values;
    std::optional<double> maxValue;
    double floor = 0;
    QColor color;
    qreal lineWidth = 1;
    bool showsBaseline = false;
    std::vector<double> secondary;
    QColor secondaryColor;
    qreal insetY = 0;

    double scale() const;
    void paint(QPainter& p, const QRectF& rect) const;
};
double niceCeiling(double value);

// The selected span as a band over a chart of the shown window.
void paintSelectionBand(QPainter& p, const QRectF& rect, const TimelineModel& timeline,
                        const TimelineRangeModel& range, const QWidget* widget);
// The highlighted app's CPU over the CPU chart, on its 0–100 % scale.
void paintRangeApp(QPainter& p, const QRectF& rect, const TimelineRangeModel& range, const QWidget* widget);

}  // namespace TimelineDrawing
}  // namespace zentrol
