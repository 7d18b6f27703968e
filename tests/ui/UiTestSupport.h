#pragma once

#include <QColor>
#include <QDateTime>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QString>
#include <QWidget>

#include <QPointF>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/PipeWaitWatch.h"

namespace zentrol {
class ConfirmationAlert;
class ExitedBanner;
class HalvoraButton;
struct ProcessRow;
}  // namespace zentrol

namespace zentrol::test {

// Moves the kit's clock (in manual time for the whole test program) forward
// in frames, processing events between them.
void advanceClock(double seconds);

// Processes events until `done` holds or `timeoutMs` have passed; says
// whether it holds. For what another thread or process finishes.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000);

// The widget `find` gives, scrolled to in the scroll area around it until it
// is seen whole, with `margin` pixels above and below it where there is room.
// It is looked up again after each scroll: a view may rebuild its widgets as
// the scroll settles. Null when it is not seen whole within `timeoutMs`.
QWidget* scrolledIntoView(const std::function<QWidget*()>& find, int margin = 0, int timeoutMs = 30000);
// Whether `widget` is shown and nothing clips or covers any of it.
bool seenWhole(const QWidget* widget);

// The first row that a quit may be asked about: neither the operating
// system's own (init, kthreadd, a kernel thread) nor the app's own process,
// which are refused before anything is asked. None when there is no such row.
const ProcessRow* firstQuittable(const std::vector<ProcessRow>& rows, int32_t ownPID);

// Renders `widget` (shown offscreen first) to an image.
QImage render(QWidget* widget);
// The same at a device pixel ratio (2 for a Retina-like screen).
QImage render(QWidget* widget, qreal devicePixelRatio);
// What the screen shows of a shown widget now: its part of its window's
// backing store as last painted, without painting anything (offscreen, the
// screen's image of a window is that). A widget whose change was never
// repainted shows what it showed before, unlike `render`.
QImage onScreen(QWidget* widget);
// Whether the screen shows what painting the widget afresh shows.
bool showsItsState(QWidget* widget);
// Saves `image` as `file` in the snapshot folder, when one is set.
void saveSnapshot(const QImage& image, const QString& file);
// Where rendered images go: $ZENTROL_UI_SNAPSHOT_DIR when set, else nothing.
QString snapshotDir();

// One way a view is looked at: light or dark at a pixel ratio, and the name
// its snapshots end with.
struct Look {
    const char* name;
    bool dark;
    qreal ratio;
};
// Light and dark at 1x and 2x, in the order the galleries save them.
inline constexpr Look looks[] = {{"light-1x", false, 1}, {"dark-1x", true, 1}, {"light-2x", false, 2}, {"dark-2x", true, 2}};

// Every kit label showing inside `root` is as wide as its text needs.
void expectLabelsFit(QWidget* root);

// What renderLooks does besides rendering and saving.
struct LookChecks {
    // Processes events after the appearance changes, before rendering.
    bool settleFirst = false;
    // Checks after each render that every label fits its text.
    bool labelsFit = false;
    // Chooses the look in the app's own appearance setting, as the user does,
    // and goes back to following the desktop after.
    bool inAppAppearance = false;
};
// Renders `widget` in each of `looks`, expects an image from each and saves
// it as "<name>-<look>.png".
void renderLooks(QWidget* widget, const std::string& name, LookChecks checks = {});

// Sets the appearance and accessibility settings for `widget` and what is
// inside it.
void setEnvironment(QWidget* widget, bool dark, bool increasedContrast = false, bool reduceMotion = false);

// Sends the pointer into or out of `widget`.
void hover(QWidget* widget, bool inside);

// A window painted in one colour, to grab controls against.
class Backdrop : public QWidget {
public:
    explicit Backdrop(const QColor& color) : color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};

// `color` (with its own alpha, times `opacity`) composited over an opaque `under`.
QColor over(const QColor& under, const QColor& color, qreal opacity = 1);
// The largest difference of the red, green and blue channels.
int distance(const QColor& a, const QColor& b);
// The colour at `point` (in points) of an image rendered at any pixel ratio.
QColor colorAt(const QImage& image, QPointF point);
// Shows `window` and makes it the active one, so its widgets can take focus.
void activate(QWidget* window);
// The banner over an ended process, as painted: "Exited at " a time to the
// second, no earlier than `earliest` and no later than `latest`, and "Ran for
// " one of `ranFor` (the ways the run may be told), ". Last-known details below.".
void expectExitedBannerTexts(ExitedBanner& banner, const QDateTime& earliest, const QDateTime& latest,
                             const QStringList& ranFor);

// A text as painted: what the user reads, where its baseline starts (in the
// rendered widget's coordinates), and the size of its font in pixels.
struct PaintedText {
    QString text;
    QPointF at;
    qreal pixelSize = 0;
    // Where its glyphs lie: from the ascent to the descent, as wide as its advance.
    QRectF box;
};
// Every text `widget` and the children it shows paint, in paint order, as
// the paint engine receives it: painted views are read as the user reads
// them, not through the functions that feed them.
std::vector<PaintedText> paintedTexts(QWidget* widget);
// Only the texts, one per painted run.
QStringList paintedStrings(QWidget* widget);
// A filled round mark as painted (a status dot): where it lies in the
// rendered widget's coordinates, and its fill.
struct PaintedMark {
    QRectF box;
    QColor fill;
};
// The texts and the filled ellipses `widget` and the children it shows
// paint, in paint order, from one painting.
struct Painted {
    std::vector<PaintedText> texts;
    std::vector<PaintedMark> marks;
};
Painted painted(QWidget* widget);
// Renders `widget` as it stands, processing no event first: an image of the
// same moment as what `painted` just read.
QImage renderAsIs(QWidget* widget, qreal devicePixelRatio);
// Each of `texts` is painted by `widget`, whole or within a painted run;
// `absent` are not.
void expectPainted(QWidget* widget, const QStringList& texts, const QStringList& absent = {});

// The drawn button of `alert` titled `title`, if it shows one.
HalvoraButton* alertButton(const ConfirmationAlert* alert, const QString& title);
// Clicks that button as the user would; false when there is none.
bool clickAlertButton(ConfirmationAlert* alert, const QString& title);
// The kit's alert open as the application's modal window; anything else
// open there is a failure, and is closed so the test goes on.
ConfirmationAlert* openAlert();

// What a widget is asked to paint, gathered.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    QRegion region;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

}  // namespace zentrol::test
