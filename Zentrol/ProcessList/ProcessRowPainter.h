#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QRegion>
#include <QString>

#include <optional>
#include <span>
#include <vector>

#include "Zentrol/ProcessList/ProcessListTheme.h"
#include "core/common/Date.h"
#include "core/common/NumberStyle.h"
#include "core/common/StatusLevel.h"
#include "core/process/ProcessColumnLayout.h"
#include "core/process/ProcessKind.h"
#include "core/process/ProcessTree.h"
#include "core/process/RestartLoop.h"
#include "core/process/ThroughputCalculator.h"
#include "core/system/DisplayUnits.h"

class QPainter;

namespace zentrol {

class ProcessColumnStore;
class ProcessNetworkStore;

// Sizes of one process line, in points.
struct ProcessRowMetrics {
    static constexpr qreal outerInset = 4;   // each side, outside the highlight
    static constexpr qreal innerInset = 10;  // each side, inside it
    static constexpr qreal sideInsets = 2 * (outerInset + innerInset);
    static constexpr qreal nameReserve = 140;
    static constexpr qreal indent = 14;
    static constexpr qreal disclosure = 14;
    static constexpr qreal spacing = 5;
    static constexpr qreal rowSpacing = 1;
    static constexpr qreal listInset = 4;  // above the first row and below the last

    static qreal height(bool compact) { return compact ? 20 : 27; }
    static qreal iconSide(bool compact) { return compact ? 13 : 16; }
};

// What a line's cells read besides the node. The units and the number style
// are the current ones when it is made, once for all the cells of a paint.
struct ProcessCellContext {
    const ProcessColumnStore* store = nullptr;
    std::vector<ProcessColumnID> columns;  // the shown columns
    std::optional<Date> lastUpdated;
    const ProcessNetworkStore* network = nullptr;
    const PidMap<ProcessKind>* kinds = nullptr;
    qreal pixelRatio = 1;  // of the device the lines are painted on
    DisplayUnits units = DisplayUnits::current();
    NumberStyle style = NumberStyle::current();

    double width(ProcessColumnID column) const;
    double totalWidth() const;
    // The time ages are told at: the last update, else the clock.
    Date now() const;
    // Reads the shown columns' widths from the store once, for every later width().
    void resolveWidths();

private:
    std::vector<double> widths_;  // of `columns`, once resolved
    double totalWidth_ = 0;
};

// One cell's text, colour, font kind and help.
struct ProcessCell {
    enum class Kind { number, label, path, trend };
    Kind kind = Kind::number;
    QString text;
    QColor color;
    QString help;
};

// Everything the list computes for one visible line.
struct ProcessRowInputs {
    const ProcessNode* node = nullptr;
    int depth = 0;
    bool isSelected = false;
    bool isExpanded = false;
    double barFraction = 0;
    bool suspended = false;
    std::vector<double> history;
    QIcon icon;
    bool isMine = true;
    bool isNew = false;
    std::optional<RestartLoop> restartLoop;
};

namespace ProcessRowPainter {

// Everything a line shows that its signature is made from, but the frame:
// its process (pid and start time, so a reused pid reads as another), its
// marks and the figures of the shown columns. Lines that read alike in one
// frame sign alike.
struct LineReadings {
    int32_t pid = 0;
    std::optional<Date> startTime;
    std::string name;
    std::optional<std::string> path;
    std::string userName;
    bool accessDenied = false;
    bool ownOrApp = true;
    int depth = 0;
    bool hasChildren = false;
    bool isExpanded = false;
    int64_t members = -1;  // of an app group
    qint64 icon = 0;       // its cache key, 0 for none
    bool isSelected = false;
    double barFraction = 0;
    bool suspended = false;
    bool isNew = false;
    std::optional<RestartLoop> restartLoop;
    std::optional<double> cpuPercent;
    std::optional<uint64_t> memory;
    std::optional<int64_t> threads;
    std::optional<ProcessIORates> ioRates;
    std::optional<double> energy;
    // Read only where a column shows them.
    std::vector<double> history;
    std::optional<double> age;
    std::optional<ProcessKind> kind;
    std::optional<Throughput> network;
    bool operator==(const LineReadings&) const = default;
};
LineReadings lineReadings(const ProcessRowInputs& row, const ProcessCellContext& context);

// The frame lines are signed in: their size, the theme and its fonts, the
// device's scale, the columns and their widths, and the units and style of
// their figures.
struct SignatureFrame {
    QSizeF size;
    ProcessListTheme theme;
    QFont numbers;
    qreal pixelRatio = 1;
    std::vector<ProcessColumnID> columns;
    std::vector<double> widths;
    DisplayUnits units;
    NumberStyle style;
};
SignatureFrame signatureFrame(const QRectF& rect, const ProcessCellContext& context, const ProcessListTheme& theme);
bool sameFrame(const SignatureFrame& a, const SignatureFrame& b);
// Lines that read so in one frame have the same signature.
bool signsAlike(const LineReadings& a, const LineReadings& b);

// The line's CPU level: critical from 100, elevated from 50, else normal
// (a missing or non-finite reading included).
StatusLevel cpuLevel(std::optional<double> cpuPercent);
// The covered share of a metric bar: 0 for NaN or below 0, at most 1.
double barShare(double fraction);
// The bar's rectangle in `rect`, growing from the leading edge; empty when nothing shows.
QRectF barRect(const QRectF& rect, double fraction);
// sqrt(min(value / max, 1)), never below 0.02; 0 for a non-positive or non-finite value or max.
double barFraction(double value, double max);

ProcessCell cell(ProcessColumnID column, const ProcessNode& node, StatusLevel level, const ProcessCellContext& context,
                 const ProcessListTheme& theme);
// The wake-up text: the sum rounded half away from zero, or the placeholder.
QString wakeupsText(const std::optional<ProcessIORates>& rates);
QString accessibilityText(const ProcessNode& node, bool suspended);
// "Restarting ×N", "New", or nothing.
std::optional<QString> lifecycleBadgeText(bool isNew, const std::optional<RestartLoop>& restart);

// What `paintRow` would draw in a rectangle of `rect`'s size, in the parts a
// tick changes alone: the frame (the line's size, the theme, the selection,
// the columns and their widths), the bar, the name with its icon and badges,
// and each shown cell, each as one number. Equal numbers draw the same pixels
// (but for a coincidence of the hash), so a part whose number did not change
// need not be drawn again. A line that shows another process than before
// often keeps some of its cells ("0 B/s", "root").
struct LineSignature {
    uint64_t frame = 0;
    qreal barWidth = 0;
    bool barCritical = false;  // its colour
    uint64_t name = 0;
    qreal nameEnd = 0;  // where the name and its badges end
    std::vector<uint64_t> cells;  // in the order of the shown columns
    bool operator==(const LineSignature&) const = default;
};
LineSignature signature(const QRectF& rect, const ProcessRowInputs& row, const ProcessCellContext& context,
                        const ProcessListTheme& theme);
// The pixels of `rect` where a line drawn as `was` and one drawn as `now`
// may differ: the name, the cells that changed and the stretch between the
// bar's two ends, or the whole line when its frame changed.
QRegion changedArea(const QRectF& rect, const LineSignature& was, const LineSignature& now,
                    const ProcessCellContext& context);

// `rect` spans the list's width; the row draws inside its 4-point insets.
// Given an `area` (the pixels being painted), the name and the cells that lie
// wholly outside it are not drawn.
void paintRow(QPainter& painter, const QRectF& rect, const ProcessRowInputs& row, const ProcessCellContext& context,
              const ProcessListTheme& theme, const QRegion* area = nullptr);
// The disclosure button's rectangle (hit target) of a line at `depth`.
QRectF disclosureRect(const QRectF& rect, int depth);
// The help text under `point`, or empty.
QString helpAt(const QRectF& rect, const QPointF& point, const ProcessRowInputs& row, const ProcessCellContext& context,
               const ProcessListTheme& theme);

// A capsule filled with `fill` and its text in `ink`, at `x` centred on
// `centerY`; returns its width.
qreal paintCapsule(QPainter& painter, qreal x, qreal centerY, const QString& text, const QColor& ink, const QColor& fill,
                   const QFont& font);
qreal capsuleWidth(const QString& text, const QFont& font);
// The lifecycle badge, over any of `under` (opaque; none: the list's
// background); returns its width (0 when there is none).
qreal paintLifecycleBadge(QPainter& painter, qreal x, qreal centerY, bool isNew, const std::optional<RestartLoop>& restart,
                          const ProcessListTheme& theme, std::span<const QColor> under = {});
qreal lifecycleBadgeWidth(bool isNew, const std::optional<RestartLoop>& restart);

// The line of a small area chart of `values` (CPU per cent) against a nice
// scale, in a box of `box`'s size: its heights snapped to an eighth of a
// device pixel, so that readings far below the scale (an idle process's
// hundredths of a percent) move nothing, and lines that snap alike draw alike.
std::vector<QPointF> trendLine(const QSizeF& box, const std::vector<double>& values, qreal pixelRatio);
// That chart, `line` placed at `rect`'s top left.
void paintTrend(QPainter& painter, const QRectF& rect, const std::vector<QPointF>& line, const QColor& color);

// A rounded band (the selection's highlight, a bar) filled within `area`
// (whole without one): where the area lies clear of its rounded ends, as
// plain rectangles, which cover the pixels the rounded shape covers wholly
// there; only an end is drawn as the shape, clipped to it. Rasterizing the
// shape costs as much as its whole size, however little of it is painted.
void fillRoundedBand(QPainter& painter, const QRectF& band, qreal radius, const QColor& color,
                     const QRegion* area = nullptr);

// Glyphs the kit has no outline for.
void paintChevron(QPainter& painter, const QRectF& box, qreal rotationDegrees, const QColor& color, qreal size = 9);
void paintPause(QPainter& painter, const QRectF& box, const QColor& color);
void paintLock(QPainter& painter, const QRectF& box, const QColor& color);
void paintCrossCircle(QPainter& painter, const QRectF& box, const QColor& color, bool filled);
void paintSliders(QPainter& painter, const QRectF& box, const QColor& color);
void paintFunnel(QPainter& painter, const QRectF& box, const QColor& color);
void paintGenericExecutable(QPainter& painter, const QRectF& box, const QColor& color);
// The same icon copied from a drawing kept per size, colour, pixel ratio and
// quarter-pixel offset: what every row without an icon shows.
void paintGenericExecutableCopy(QPainter& painter, const QRectF& box, const QColor& color);

}  // namespace ProcessRowPainter

}  // namespace zentrol
