#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <vector>

class QAbstractButton;
class QPainter;
class QWidget;

namespace zentrol {

struct HalvoraEnvironment;

// A control's outline for its focus ring: a rounded rectangle in the
// control's own coordinates; a negative radius makes it a capsule.
struct HalvoraFocusShape {
    QRectF rect;
    qreal radius = 0;
};

// The keyboard focus ring of the kit's controls: 2 points of the accent
// colour, 1 point outside the control's edge and following its shape.
//
// The controls take focus from the keyboard only (Tab), as on the Mac, so a
// click never leaves a ring behind; the ring shows while focus is there for
// the keyboard's sake: it came by Tab, a shortcut or the program, or a key
// was pressed since. The focus a window hands its first control when it
// opens shows no ring until the keyboard is used.
//
// The ring lies outside the control, where a tight container would clip it,
// so it is drawn on a layer of the control's window that follows the
// control; only a scroll area's edge clips it.
class HalvoraFocusRing : public QObject {
    Q_OBJECT
public:
    static constexpr qreal gap = 1;
    static constexpr qreal width = 2;
    // How far the ring reaches beyond the control's edge.
    static constexpr qreal reach = gap + width;

    ~HalvoraFocusRing() override;

    using Shape = std::function<HalvoraFocusShape()>;

    // Gives `control` tab focus, the ring around `shape` (the whole control
    // as a rounded rectangle of `radius` when none is given) and activation
    // by Return and Enter besides Space.
    static HalvoraFocusRing* attach(QAbstractButton* control, Shape shape);
    static HalvoraFocusRing* attach(QAbstractButton* control, qreal radius);
    // The ring of `control`, if it has one.
    static HalvoraFocusRing* of(const QWidget* control);

    // The environment's accent: the theme's, else the platform's.
    static QColor color(const HalvoraEnvironment& env);
    // Fills the ring around a rounded rectangle (radius < 0: a capsule).
    static void paint(QPainter& painter, const QRectF& shape, qreal radius, const QColor& color);

    // Whether the ring is on screen now.
    bool isShown() const;
    // The outline it goes round, in the control's coordinates.
    HalvoraFocusShape shape() const { return shape_(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HalvoraFocusRing(QAbstractButton* control, Shape shape);
    void sync();
    void watchAncestors(bool watch);

    // Held as a widget: its focus leaves while ~QWidget runs, when it is no
    // longer a button.
    QPointer<QWidget> control_;
    QAbstractButton* button_;
    Shape shape_;
    bool keyboard_ = false;  // focus is there for the keyboard's sake
    QPointer<QWidget> layer_;
    std::vector<QPointer<QWidget>> ancestors_;
};

}  // namespace zentrol
