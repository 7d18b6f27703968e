#include "halvora/HalvoraFocusRing.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include "HalvoraUI/Theme/ThemeSwatch.h"
#include "halvora/HalvoraAccent.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/SoftCapsuleButton.h"
#include "halvora/SoftIconButton.h"
#include "halvora/SoftSegmented.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// One focusable control of the kit, placed in `host`; returns the button
// that takes focus.
struct Control {
    const char* name;
    std::function<QAbstractButton*(QWidget* host)> make;
};

const Control controls[] = {
    {"prominent button", [](QWidget* h) { return new HalvoraButton("Save", HalvoraButton::Kind::prominent, h); }},
    {"quiet button", [](QWidget* h) { return new HalvoraButton("Cancel", HalvoraButton::Kind::quiet, h); }},
    {"primary capsule", [](QWidget* h) { return new SoftCapsuleButton("Primary", SoftCapsuleButton::Prominence::primary,
                                                                      SoftCapsuleButton::Size::regular, {}, h); }},
    {"accent capsule", [](QWidget* h) { return new SoftCapsuleButton("Accent", SoftCapsuleButton::Prominence::accent,
                                                                     SoftCapsuleButton::Size::regular, {}, h); }},
    {"secondary capsule", [](QWidget* h) {
         return new SoftCapsuleButton("Drop", SoftCapsuleButton::Prominence::secondary, SoftCapsuleButton::Size::small,
                                      QStringLiteral("\u21A9"), h);
     }},
    {"round icon button", [](QWidget* h) { return new SoftIconButton("gearshape", "Settings", 28, {}, false, h); }},
    {"square icon button", [](QWidget* h) { return new SoftIconButton("square.and.arrow.up", "Share", 28, 8, true, h); }},
    {"segment", [](QWidget* h) {
         auto* control = new SoftSegmented("Day", {"Day", "Week", "Month"}, {}, h);
         return control->segment(1);
     }},
    {"theme swatch", [](QWidget* h) {
         auto* swatch = new ThemeSwatch(HalvoraTheme::theme("nord"), h);
         swatch->resize(120, swatch->sizeHint().height());
         return swatch;
     }},
};

// The control's outline in the host: the preview of a swatch, else the
// whole control.
QRectF outline(QAbstractButton* control, QWidget* host)
{
    QRectF r(control->rect());
    if (qobject_cast<ThemeSwatch*>(control)) r.setHeight(ThemeSwatch::previewHeight);
    return r.translated(control->mapTo(host, QPoint(0, 0)));
}

class HalvoraFocusRingTest : public ::testing::Test {
protected:
    // A window with one control, 24 points from its corner, activated so
    // that focus can move.
    QAbstractButton* place(const Control& c, bool dark)
    {
        host_ = std::make_unique<test::Backdrop>(page(dark));
        host_->resize(260, 120);
        test::setEnvironment(host_.get(), dark);
        QAbstractButton* control = c.make(host_.get());
        QWidget* top = control;
        while (top->parentWidget() != host_.get()) top = top->parentWidget();
        top->move(24, 24);
        if (top->size().isEmpty()) top->resize(top->sizeHint());
        test::activate(host_.get());
        // An opening window hands its first control focus; start without.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        return control;
    }
    static QColor page(bool dark) { return dark ? QColor(0x1C, 0x1C, 0x1C) : QColor(0xF6, 0xF6, 0xF6); }

    std::unique_ptr<test::Backdrop> host_;
};

// Tab onto each control: 2 points of the accent appear 1 point outside its
// edge, at 1× and 2×, in light and dark; nothing is drawn without focus.
TEST_F(HalvoraFocusRingTest, TabFocusDrawsTheAccentRingOutsideEveryControl)
{
    for (const auto& c : controls) {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dark ? " dark" : " light"));
            QAbstractButton* control = place(c, dark);
            EXPECT_EQ(control->focusPolicy(), Qt::TabFocus);
            const QRectF shape = outline(control, host_.get());
            const QPointF ringLeft(shape.left() - 2, shape.center().y());
            const QPointF ringTop(shape.center().x(), shape.top() - 2);
            const QColor accent = HalvoraFocusRing::color(HalvoraEnvironment::of(control));
            for (qreal dpr : {1.0, 2.0}) {
                const QImage image = test::render(host_.get(), dpr);
                EXPECT_GT(test::distance(test::colorAt(image, ringLeft), accent), 40) << "a ring without focus";
            }
            control->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(control->hasFocus());
            for (qreal dpr : {1.0, 2.0}) {
                SCOPED_TRACE(dpr);
                const QImage image = test::render(host_.get(), dpr);
                test::saveSnapshot(image, QStringLiteral("focus-%1-%2@%3x.png")
                                              .arg(QString::fromLatin1(c.name).replace(' ', '-'),
                                                   dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                              .arg(dpr));
                for (QPointF at : {ringLeft, ringTop})
                    EXPECT_LE(test::distance(test::colorAt(image, at), accent), 12)
                        << test::colorAt(image, at).name().toStdString() << " at " << at.x() << "," << at.y();
                // The point between the edge and the ring is not painted by it.
                const QPointF gap(shape.left() - 0.5, shape.center().y());
                EXPECT_GT(test::distance(test::colorAt(image, gap), accent), 20) << "no gap";
            }
            control->clearFocus();
            const QImage after = test::render(host_.get(), 1);
            EXPECT_GT(test::distance(test::colorAt(after, ringLeft), accent), 40) << "the ring stays after focus left";
        }
    }
}

TEST_F(HalvoraFocusRingTest, SpaceReturnAndEnterActivateEveryControl)
{
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        QAbstractButton* control = place(c, false);
        QSignalSpy clicks(control, &QAbstractButton::clicked);
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Space);
        QTest::keyClick(control, Qt::Key_Return);
        QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(clicks.count(), 3);
        // Return with a modifier is not an activation.
        QTest::keyClick(control, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(clicks.count(), 3);
    }
}

TEST_F(HalvoraFocusRingTest, FirstFocusOfAnOpeningWindowShowsNoRingUntilAKeyIsPressed)
{
    auto* button = place(controls[1], false);
    auto* ring = HalvoraFocusRing::of(button);
    ASSERT_TRUE(ring);
    button->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(ring->isShown());
    QTest::keyClick(button, Qt::Key_Shift);
    EXPECT_TRUE(ring->isShown());
    EXPECT_EQ(ring->shape().radius, HalvoraButton::cornerRadius);
    EXPECT_EQ(ring->shape().rect, QRectF(button->rect()));
    // A click does not take focus, so it never leaves a ring behind.
    button->clearFocus();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->hasFocus());
    EXPECT_FALSE(ring->isShown());
}

// The ring lies outside the control: a container that fits the control
// tightly must not cut it off, while a scroll area's edge does.
TEST_F(HalvoraFocusRingTest, TightContainersDoNotClipTheRing)
{
    host_ = std::make_unique<test::Backdrop>(page(false));
    host_->resize(200, 100);
    auto* box = new QWidget(host_.get());
    box->setGeometry(40, 30, 28, 28);
    auto* button = new SoftIconButton("plus", "Add", 28, {}, false, box);
    test::activate(host_.get());
    button->clearFocus();
    button->setFocus(Qt::TabFocusReason);
    const QImage image = test::render(host_.get(), 2);
    const QColor accent = HalvoraFocusRing::color(HalvoraEnvironment::of(button));
    EXPECT_LE(test::distance(test::colorAt(image, {38.25, 44}), accent), 12);  // left of the box
    EXPECT_LE(test::distance(test::colorAt(image, {54, 28.25}), accent), 12);  // above it
    // Moving the container takes the ring along.
    box->move(100, 30);
    const QImage moved = test::render(host_.get(), 1);
    EXPECT_LE(test::distance(test::colorAt(moved, {98.5, 44.5}), accent), 12);
    EXPECT_GT(test::distance(test::colorAt(moved, {38.5, 44.5}), accent), 40);
}

TEST_F(HalvoraFocusRingTest, RingTakesTheThemeAccentAndFollowsItsChanges)
{
    auto* button = place(controls[2], true);
    button->setFocus(Qt::TabFocusReason);
    const QPointF ringLeft(button->x() - 2, button->y() + button->height() / 2.0);
    for (const QColor& tint : {QColor(0x88, 0xC0, 0xD0), QColor(0xEB, 0x6F, 0x92)}) {
        HalvoraEnvironment::modify(host_.get(), [&](HalvoraEnvironmentOverrides& o) { o.tint = tint; });
        const QImage image = test::render(host_.get(), 1);
        EXPECT_LE(test::distance(test::colorAt(image, ringLeft), tint), 12) << tint.name().toStdString();
    }
}

// Counts the paints of one widget.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A shown ring is placed again at each paint of its control, over the
// control: once drawn, it asks for no paint of its own, or the two would
// paint each other without end and keep a core busy.
TEST_F(HalvoraFocusRingTest, AShownRingLeavesItsControlUnpaintedOnceDrawn)
{
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        auto* control = place(c, false);
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(HalvoraFocusRing::of(control)->isShown());
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        PaintCount count;
        control->installEventFilter(&count);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(count.paints, 0);
        control->removeEventFilter(&count);
    }
}

}  // namespace
}  // namespace zentrol
