#include "tests/ui/UiTestSupport.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/ProcessList/ExitedBanner.h"
#include "Zentrol/TrafficEngine/CertificateAuthority.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/process/ProcessRow.h"
#include "core/process/ProcessSafety.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/SoftClock.h"
#include "tests/support/TestSupport.h"

// Fontconfig keeps its cache, and the D-Bus library the buffers of a
// session-bus connection, for the life of the process; under the leak
// checker that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace zentrol::test {

namespace {

// The offscreen platform warns at each raise, keyboard grab and size hint,
// thousands of lines a run that would bury a failing test's own words.
QtMessageHandler forwardedMessages = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support "))) return;
    forwardedMessages(type, context, message);
}

// One application for the whole program, offscreen, with the test clock.
class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        forwardedMessages = qInstallMessageHandler(quietOffscreen);
        static int argc = 1;
        static char name[] = "zentrol_ui_tests";
        static char* argv[] = {name, nullptr};
        // As the app: the helper tests ask the built daemon as it.
        ZentrolApp::runOnlyCodeFromFiles();
        app_ = new QApplication(argc, argv);
        SoftClock::instance().setManual(true);
        // The shared certificate authority keeps the key store and inspector
        // folder of the home it is first used in, and every traffic store
        // writes its rules there: a home of the program's own, which
        // outlives every test's, so that no store writes into a home a
        // test has removed (and leaves it in the temporary folder).
        authorityHome_ = new TempDir;
        const QByteArray testsHome = qgetenv("ZENTROL_HOME");
        const bool hadHome = qEnvironmentVariableIsSet("ZENTROL_HOME");
        qputenv("ZENTROL_HOME", QByteArray::fromStdString(authorityHome_->path()));
        (void)CertificateAuthority::shared();
        if (hadHome) qputenv("ZENTROL_HOME", testsHome);
        else qunsetenv("ZENTROL_HOME");
    }
    // Work a test left on the shared pool (a tool still running for a store)
    // must finish before the program's statics are destroyed under it, and
    // so must the pool's threads themselves.
    void TearDown() override
    {
        QThreadPool::globalInstance()->waitForDone();
        waitForThreadsNamedToEnd("Thread (pooled)");
        // The shared traffic store a test started runs its proxy thread until
        // the store goes: gone here, the thread ends and lets go of what it
        // holds, instead of running on while the leak checker looks.
        delete TrafficInspectorStore::sharedIfCreated();
        delete authorityHome_;
        authorityHome_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
    TempDir* authorityHome_ = nullptr;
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

bool seenWhole(const QWidget* widget)
{
    return widget && widget->isVisible() && widget->visibleRegion().boundingRect() == widget->rect();
}

QWidget* scrolledIntoView(const std::function<QWidget*()>& find, int margin, int timeoutMs)
{
    QWidget* widget = nullptr;
    const bool seen = waitUntil([&] {
        if (!(widget = find())) return false;
        QScrollArea* area = nullptr;
        for (QWidget* w = widget->parentWidget(); w && !area; w = w->parentWidget()) area = qobject_cast<QScrollArea*>(w);
        if (area) area->ensureWidgetVisible(widget, 0, margin);
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        widget = find();
        return seenWhole(widget);
    }, timeoutMs);
    return seen ? widget : nullptr;
}

const ProcessRow* firstQuittable(const std::vector<ProcessRow>& rows, int32_t ownPID)
{
    for (const ProcessRow& row : rows)
        if (!ProcessSafety::quitRefusal(row.sample.pid, row.sample.name, ProcessSafety::runs(row.sample.kernelThread), ownPID))
            return &row;
    return nullptr;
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
    return renderAsIs(widget, devicePixelRatio);
}

QImage onScreen(QWidget* widget)
{
    QWidget* window = widget->window();
    const QImage whole = window->screen()->grabWindow(window->winId()).toImage();
    const qreal ratio = whole.devicePixelRatio();
    const QRect place(widget->mapTo(window, QPoint()) * ratio, widget->size() * ratio);
    return whole.copy(place).convertToFormat(QImage::Format_RGB32);
}

bool showsItsState(QWidget* widget)
{
    QImage painted = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    painted.setDevicePixelRatio(1);
    QImage shown = onScreen(widget);
    shown.setDevicePixelRatio(1);
    return painted == shown;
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
        if (checks.inAppAppearance)
            HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
        else
            setEnvironment(widget, look.dark);
        if (checks.settleFirst) QCoreApplication::processEvents();
        const QImage image = render(widget, look.ratio);
        EXPECT_FALSE(image.isNull());
        if (checks.labelsFit) expectLabelsFit(widget);
        saveSnapshot(image, QString::fromStdString(name + "-" + look.name + ".png"));
    }
    if (checks.inAppAppearance) HalvoraThemeStore::shared().setMode(HalvoraAppearanceMode::system);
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

void expectExitedBannerTexts(ExitedBanner& banner, const QDateTime& earliest, const QDateTime& latest,
                             const QStringList& ranFor)
{
    const QStringList painted = paintedStrings(&banner);
    ASSERT_EQ(painted.size(), 2) << painted.join(" | ").toStdString();
    const QString& title = painted[0];
    EXPECT_TRUE(title.startsWith("Exited at ")) << title.toStdString();
    // Whatever the locale's order: hours, minutes and seconds, maybe AM or PM.
    static const QRegularExpression clock(QStringLiteral("(\\d{1,2}):(\\d{2}):(\\d{2})(?:\\s*([AaPp])\\.?[Mm])?"));
    const auto match = clock.match(title);
    ASSERT_TRUE(match.hasMatch()) << "the time to the second: " << title.toStdString();
    int hour = match.captured(1).toInt();
    if (!match.captured(4).isEmpty()) hour = hour % 12 + (match.captured(4).toUpper() == "P" ? 12 : 0);
    QDateTime shown(earliest.date(), QTime(hour, match.captured(2).toInt(), match.captured(3).toInt()));
    const QDateTime from = earliest.addMSecs(-earliest.time().msec());
    if (shown < from) shown = shown.addDays(1);
    EXPECT_GE(shown, from) << title.toStdString();
    EXPECT_LE(shown, latest) << title.toStdString() << " " << latest.toString().toStdString();

    QStringList details;
    for (const QString& ran : ranFor) details << "Ran for " + ran + ". Last-known details below.";
    EXPECT_TRUE(details.contains(painted[1])) << painted[1].toStdString() << " not one of " << details.join(" / ").toStdString();
}

namespace {

// Keeps the texts it is asked to draw and draws nothing.
class TextCatchingEngine final : public QPaintEngine {
public:
    TextCatchingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        // What falls outside the widget's clip (a row below a list's
        // bottom edge) is not seen.
        const QRectF box(at.x(), at.y() - item.ascent(), std::max<qreal>(item.width(), 1), item.ascent() + item.descent());
        if (painter() && painter()->hasClipping() && !painter()->clipRegion().intersects(box.toAlignedRect())) return;
        if (!systemClip().isEmpty() && !systemClip().intersects(transform_.mapRect(box).toAlignedRect())) return;
        const QFont font = item.font();
        const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
        texts.push_back({item.text(), transform_.map(at), size, transform_.mapRect(box)});
    }
    void drawEllipse(const QRectF& rect) override
    {
        const QBrush& brush = painter() ? painter()->brush() : QBrush();
        if (brush.style() == Qt::SolidPattern && brush.color().alpha() > 0)
            marks.push_back({transform_.mapRect(rect), brush.color()});
    }
    Type type() const override { return QPaintEngine::User; }

    std::vector<PaintedText> texts;
    std::vector<PaintedMark> marks;

private:
    QTransform transform_;
};

class TextCatchingDevice final : public QPaintDevice {
public:
    explicit TextCatchingDevice(QSize size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable TextCatchingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize size_;
};

}  // namespace

std::vector<PaintedText> paintedTexts(QWidget* widget)
{
    widget->show();
    QCoreApplication::processEvents();
    TextCatchingDevice device(widget->size());
    widget->render(&device);
    return device.engine.texts;
}

Painted painted(QWidget* widget)
{
    widget->show();
    QCoreApplication::processEvents();
    TextCatchingDevice device(widget->size());
    widget->render(&device);
    return {device.engine.texts, device.engine.marks};
}

QImage renderAsIs(QWidget* widget, qreal devicePixelRatio)
{
    QImage image((QSizeF(widget->size()) * devicePixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

QStringList paintedStrings(QWidget* widget)
{
    QStringList out;
    for (const auto& text : paintedTexts(widget)) out << text.text;
    return out;
}

void expectPainted(QWidget* widget, const QStringList& texts, const QStringList& absent)
{
    const QStringList painted = paintedStrings(widget);
    const auto shown = [&](const QString& text) {
        return std::any_of(painted.begin(), painted.end(), [&](const QString& run) { return run.contains(text); });
    };
    for (const QString& text : texts)
        EXPECT_TRUE(shown(text)) << "\"" << text.toStdString() << "\" among: " << painted.join(" | ").toStdString();
    for (const QString& text : absent)
        EXPECT_FALSE(shown(text)) << "\"" << text.toStdString() << "\" among: " << painted.join(" | ").toStdString();
}

HalvoraButton* alertButton(const ConfirmationAlert* alert, const QString& title)
{
    if (!alert) return nullptr;
    for (HalvoraButton* button : alert->findChildren<HalvoraButton*>())
        if (button->text() == title) return button;
    return nullptr;
}

bool clickAlertButton(ConfirmationAlert* alert, const QString& title)
{
    HalvoraButton* button = alertButton(alert, title);
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    return true;
}

ConfirmationAlert* openAlert()
{
    QWidget* modal = QApplication::activeModalWidget();
    auto* alert = qobject_cast<ConfirmationAlert*>(modal);
    if (!alert) {
        ADD_FAILURE() << "no kit alert asks";
        if (modal) modal->close();
    }
    return alert;
}

}  // namespace zentrol::test
