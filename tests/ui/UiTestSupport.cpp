#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Zentrol/ProcessList/ExitedBanner.h"
#include "core/process/EndedProcess.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/SoftClock.h"
#include "tests/support/TestSupport.h"

// Fontconfig keeps its cache, and the D-Bus library the buffers of a
// session-bus connection, for the life of the process; under the leak
// checker that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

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
    // Work a test left on the shared pool (a tool still running for a store)
    // must finish before the program's statics are destroyed under it, and
    // so must the pool's threads themselves.
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        waitForThreadsNamedToEnd("Thread (pooled)");
    }

private:
    QApplication* app_ = nullptr;
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace

void advanceClock(double seconds) { SoftClock::instance().advance(seconds); }

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QImage render(QWidget* widget)
{
    widget->show();
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

QImage render(QWidget* widget, qreal devicePixelRatio)
{
    widget->show();
    QCoreApplication::processEvents();
    QImage image((QSizeF(widget->size()) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

QString snapshotDir() { return qEnvironmentVariable("ZENTROL_UI_SNAPSHOT_DIR"); }

void saveSnapshot(const QImage& image, const QString& file)
{
    const QString dir = snapshotDir();
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    image.save(QDir(dir).filePath(file));
}

void setEnvironment(QWidget* widget, bool dark, bool increasedContrast, bool reduceMotion)
{
    HalvoraEnvironment::modify(widget, [&](HalvoraEnvironmentOverrides& o) {
        o.colorScheme = dark ? HalvoraColorScheme::dark : HalvoraColorScheme::light;
        o.increasedContrast = increasedContrast;
        o.reduceMotion = reduceMotion;
    });
}

void expectLabelsFit(QWidget* root)
{
    for (const auto* label : root->findChildren<HalvoraLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->hasHeightForWidth()) continue;
        EXPECT_GE(label->width() + 1, label->sizeHint().width()) << label->text().toStdString();
    }
}

void renderLooks(QWidget* widget, const std::string& name, LookChecks checks)
{
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        setEnvironment(widget, look.dark);
        if (checks.settleFirst) QCoreApplication::processEvents();
        const QImage image = render(widget, look.ratio);
        EXPECT_FALSE(image.isNull());
        if (checks.labelsFit) expectLabelsFit(widget);
        saveSnapshot(image, QString::fromStdString(name + "-" + look.name + ".png"));
    }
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

void Backdrop::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), color_);
}

QColor over(const QColor& under, const QColor& color, qreal opacity)
{
    const qreal a = color.alphaF() * opacity;
    auto mix = [a](qreal u, qreal c) { return u + (c - u) * a; };
    return QColor::fromRgbF(static_cast<float>(mix(under.redF(), color.redF())),
                            static_cast<float>(mix(under.greenF(), color.greenF())),
                            static_cast<float>(mix(under.blueF(), color.blueF())));
}

int distance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QColor colorAt(const QImage& image, QPointF point)
{
    const qreal dpr = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(std::floor(point.x() * dpr)), static_cast<int>(std::floor(point.y() * dpr)));
}

void activate(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

void expectExitedBannerTexts(const ExitedBanner& banner, const EndedProcess& ended)
{
    const QTime at =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(ended.endedAt.timeIntervalSince1970() * 1000)).time();
    EXPECT_TRUE(banner.title().startsWith("Exited at ")) << banner.title().toStdString();
    EXPECT_TRUE(banner.title().contains(
        QStringLiteral("%1:%2").arg(at.minute(), 2, 10, QLatin1Char('0')).arg(at.second(), 2, 10, QLatin1Char('0'))))
        << banner.title().toStdString();
    if (!ended.startTime) {
        EXPECT_EQ(banner.detail(), "Last-known details below.");
        return;
    }
    const double ran = std::max(0.0, ended.lastSeen.timeIntervalSince(*ended.startTime));
    EXPECT_EQ(banner.detail(),
              QString::fromStdString("Ran for " + ZentrolFormat::duration(ran) + ". Last-known details below."));
}

}  // namespace zentrol::test
