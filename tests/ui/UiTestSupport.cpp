#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/SoftClock.h"

// Fontconfig keeps its cache for the life of the process; under the leak
// checker that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace zentrol::test {

namespace {

// One application for the whole program, offscreen, with the test clock.
class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "zentrol_ui_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
        SoftClock::instance().setManual(true);
    }
    void TearDown() override {}

private:
    QApplication* app_ = nullptr;
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace

void advanceClock(double seconds) { SoftClock::instance().advance(seconds); }

QImage render(QWidget* widget)
{
    widget->show();
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

QString snapshotDir() { return qEnvironmentVariable("ZENTROL_UI_SNAPSHOT_DIR"); }

void setEnvironment(QWidget* widget, bool dark, bool increasedContrast, bool reduceMotion)
{
    HalvoraEnvironment::modify(widget, [&](HalvoraEnvironmentOverrides& o) {
        o.colorScheme = dark ? HalvoraColorScheme::dark : HalvoraColorScheme::light;
        o.increasedContrast = increasedContrast;
        o.reduceMotion = reduceMotion;
    });
}

void hover(QWidget* widget, bool inside)
{
    if (inside) {
        const QPointF centre = QRectF(widget->rect()).center();
        QEnterEvent enter(centre, widget->mapTo(widget->window(), centre), widget->mapToGlobal(centre));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

}  // namespace zentrol::test
