// The composed app in its own light and dark appearance at 1x and 2x: every
// section, its menus and dialogs rendered (to $ZENTROL_UI_SNAPSHOT_DIR when
// set, for a person to look at) and read from the image: text stands out from
// what is behind it, and no section shows the toolkit's own grey.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/Overview/UsingTheMostPanel.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "Zentrol/Settings/SettingsWindow.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/common/ZentrolPaths.h"
#include "core/process/ProcessSignal.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraSystemColor.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/HalvoraEnvironment.h"
#include "zentrol/desktop/DesktopAppearance.h"
#include "platform/linux/PlistSettingsStore.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// --- Reading the image ----------------------------------------------------------

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb rgb)
{
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString hex(QRgb rgb) { return QColor(rgb).name(); }

// What a stretch of the image shows: the colour most of it has (what text
// sits on) and the pixel that stands out from it most (the text's ink).
struct Reading {
    QRgb behind = 0;
    QRgb ink = 0;
    double contrast = 1;
    double share = 0;  // of the pixels that are `behind`
    std::string said() const
    {
        return (hex(ink) + " on " + hex(behind) + ", contrast " + QString::number(contrast, 'f', 2)).toStdString();
    }
};

Reading read(const QImage& image, const QRectF& logical)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect r = QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect() & image.rect();
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    Reading reading;
    if (counts.empty()) return reading;
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    reading.behind = most->first;
    reading.share = double(most->second) / double(r.width() * r.height());
    reading.ink = reading.behind;
    for (const auto& [rgb, n] : counts)
        if (const double c = contrast(rgb, reading.behind); c > reading.contrast) {
            reading.contrast = c;
            reading.ink = rgb;
        }
    return reading;
}

// Where `widget` lies in `top`'s image.
QRectF placeIn(const QWidget* widget, const QWidget* top)
{
    return QRectF(widget->mapTo(top, QPoint(0, 0)), QSizeF(widget->size()));
}

// Body text reads at 4.5:1 against what is behind it; a button's title, set
// in the kit's semibold on the button's own fill, at 3:1.
constexpr double bodyContrast = 4.5;
constexpr double buttonContrast = 3.0;

bool isDarkColor(QRgb rgb) { return luminance(rgb) < 0.18; }

// The greys the toolkit paints where nothing of the theme does: the kit's
// platform window colour and the style's own.
std::vector<QRgb> toolkitGreys(bool dark)
{
    return {HalvoraSystemColor::color(HalvoraSystemColor::Role::windowBackground, dark).rgb() | 0xFF000000u,
            QApplication::style()->standardPalette().color(QPalette::Window).rgb() | 0xFF000000u};
}

double shareOf(const QImage& image, const QRectF& logical, const std::vector<QRgb>& colors)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect r = QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect() & image.rect();
    int hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            hits += std::find(colors.begin(), colors.end(), image.pixel(x, y) | 0xFF000000u) != colors.end();
    return r.isEmpty() ? 0 : double(hits) / double(r.width() * r.height());
}

// --- The composed app -----------------------------------------------------------

class AppearanceGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)HalvoraThemeStore::shared();
        PlistSettingsStore settings(ZentrolPaths::settingsFile());
        (void)settings.setBool(OnboardingWindowHost::defaultsKey, true);
    }
    void TearDown() override
    {
        HalvoraThemeStore::shared().setMode(HalvoraAppearanceMode::system);
        OnboardingWindowHost::shared().finish();
    }

    test::ScopedZentrolHome home;
};

MainWindow* mainWindow(const ZentrolApp& app)
{
    return qobject_cast<MainWindow*>(app.windows().window(AppWindows::mainID));
}

// The composed app, launched with its main window on Processes.
struct AppOnProcesses {
    AppInstance instance;
    ZentrolApp app{{{}, {}, false}};
    MainWindow* window = nullptr;
    AppOnProcesses()
    {
        EXPECT_TRUE(instance.listen());
        app.launch(instance);
        app.navigation().setSection(ZentrolSection::processes);
        window = mainWindow(app);
    }
};

void showLook(const test::Look& look)
{
    HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

std::string lookName(const test::Look& look) { return look.name; }

// A window of its own (a menu, a dialog) in the appearance it was opened in:
// its background follows the appearance and every label and button reads.
void expectReadableWindow(QWidget* window, const test::Look& look, const std::string& name)
{
    SCOPED_TRACE(name);
    const QImage image = test::render(window, look.ratio);
    test::saveSnapshot(image, QString::fromStdString("appearance-" + name + "-" + lookName(look) + ".png"));
    const Reading whole = read(image, QRectF(QPointF(0, 0), QSizeF(window->size())));
    EXPECT_EQ(isDarkColor(whole.behind), look.dark) << "background " << hex(whole.behind).toStdString();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // What shows and can be used: an inactive control may read faintly.
        if (!w->isVisible() || !w->isEnabled() || w->width() < 8 || w->height() < 8) continue;
        if (w->visibleRegion().boundingRect() != w->rect()) continue;
        QString text;
        double least = bodyContrast;
        if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text(), least = buttonContrast;
        else if (auto* field = qobject_cast<QLineEdit*>(w)) text = field->text().isEmpty() ? field->placeholderText() : field->text();
        if (text.trimmed().isEmpty()) continue;
        const Reading r = read(image, placeIn(w, window));
        EXPECT_GE(r.contrast, least) << "\"" << text.toStdString() << "\": " << r.said();
    }
}

// A menu as the user opens it: dark in dark, light in light, each entry
// readable on it.
void expectReadableMenu(QMenu* menu, const test::Look& look, const std::string& name)
{
    SCOPED_TRACE(name);
    menu->popup(QPoint(40, 40));
    QCoreApplication::processEvents();
    const QImage image = test::render(menu, look.ratio);
    test::saveSnapshot(image, QString::fromStdString("appearance-menu-" + name + "-" + lookName(look) + ".png"));
    const Reading whole = read(image, QRectF(QPointF(0, 0), QSizeF(menu->size())));
    EXPECT_EQ(isDarkColor(whole.behind), look.dark) << "menu background " << hex(whole.behind).toStdString();
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible() || !action->isEnabled() || action->text().isEmpty()) continue;
        const Reading r = read(image, menu->actionGeometry(action));
        EXPECT_GE(r.contrast, bodyContrast) << action->text().toStdString() << ": " << r.said();
    }
    menu->hide();
}

// Every section of the main window, every look: each text field's typed
// text and placeholder read on the field, each visible scroll bar follows the
// appearance, and the section paints the theme, never the toolkit's grey.
TEST_F(AppearanceGallery, EverySectionItsFieldsMenusAndDialogsReadInLightAndDark)
{
    AppOnProcesses composed;
    ZentrolApp& app = composed.app;
    MainWindow* window = composed.window;
    ASSERT_TRUE(window);
    window->resize(1180, 760);
    test::activate(window);

    for (const ZentrolSection section : EnumCases<ZentrolSection>::all) {
        const std::string sectionName(rawValue(section));
        SCOPED_TRACE(sectionName);
        app.navigation().setSection(section);
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
        QWidget* view = window->sectionView();
        ASSERT_TRUE(view);
        for (const test::Look& look : test::looks) {
            SCOPED_TRACE(look.name);
            showLook(look);
            const QImage image = test::render(window, look.ratio);
            test::saveSnapshot(image, QString::fromStdString("appearance-" + sectionName + "-" + look.name + ".png"));
            const QRectF area = placeIn(view, window);
            EXPECT_LT(shareOf(image, area, toolkitGreys(look.dark)), 0.02)
                << "the section paints the toolkit's grey";
            const Reading behind = read(image, area);
            EXPECT_EQ(isDarkColor(behind.behind), look.dark) << "section background " << hex(behind.behind).toStdString();

            for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
                if (!field->isVisible() || field->width() < 20 || field->isReadOnly()) continue;
                SCOPED_TRACE(field->placeholderText().toStdString());
                if (field->text().isEmpty() && !field->placeholderText().isEmpty()) {
                    const Reading prompt = read(image, placeIn(field, window));
                    EXPECT_GE(prompt.contrast, bodyContrast) << "placeholder: " << prompt.said();
                }
                // Typed text, into the section's own fields: the toolbar's
                // search would take the window to Processes.
                if (!view->isAncestorOf(field)) continue;
                const QString before = field->text();
                field->setText(QStringLiteral("node 3000"));
                QCoreApplication::processEvents();
                const QImage typed = test::render(window, look.ratio);
                const Reading text = read(typed, placeIn(field, window));
                EXPECT_GE(text.contrast, bodyContrast) << "typed text: " << text.said();
                field->setText(before);
                QCoreApplication::processEvents();
            }
            ASSERT_EQ(app.navigation().section(), section);
            for (QScrollBar* bar : window->findChildren<QScrollBar*>()) {
                if (!bar->isVisible() || bar->width() < 4 || bar->height() < 4 || bar->maximum() == 0) continue;
                const Reading r = read(image, placeIn(bar, window));
                EXPECT_EQ(isDarkColor(r.behind), look.dark) << "scroll bar on " << hex(r.behind).toStdString();
            }
        }
    }

    // The menu bar's menus and a process's context menu with its signals.
    app.navigation().setSection(ZentrolSection::processes);
    auto* processes = qobject_cast<ProcessesSection*>(window->sectionView());
    ASSERT_TRUE(processes);
    ASSERT_TRUE(test::waitUntil([&] { return !processes->list().nodes().empty(); }));
    for (const test::Look& look : test::looks) {
        SCOPED_TRACE(look.name);
        showLook(look);
        for (QAction* top : window->menuBar()->actions())
            if (QMenu* menu = top->menu()) {
                QCoreApplication::processEvents();
                expectReadableMenu(menu, look, top->text().remove('&').toStdString());
            }
        QMenu* context = processes->list().makeContextMenu(processes->list().nodes().front(), window);
        ASSERT_TRUE(context);
        expectReadableMenu(context, look, "process");
        QMenu* signalMenu = nullptr;
        for (QAction* a : context->actions())
            if (a->menu() && a->text() == "Send Signal") signalMenu = a->menu();
        ASSERT_TRUE(signalMenu);
        QStringList titles;
        for (QAction* a : signalMenu->actions()) titles << a->text();
        EXPECT_EQ(titles, (QStringList{"Hangup (HUP)…", "Interrupt (INT)…", "Quit (QUIT)…", "Abort (ABRT)…",
                                       "User Defined 1 (USR1)…", "User Defined 2 (USR2)…",
                                       "Information Request (INFO)…"}));
        delete context;
    }

    // A confirmation and the file dialog of File › Export.
    for (const test::Look& look : test::looks) {
        SCOPED_TRACE(look.name);
        showLook(look);
        processes->list().confirmation().request(
            requestForRow(app.monitor(), processes->list().nodes().front().row, PendingSignal::Kind::quit));
        ConfirmationAlert* alert = processes->list().confirmation().dialog();
        ASSERT_TRUE(alert);
        alert->adjustSize();
        expectReadableWindow(alert, look, "quit-confirmation");
        processes->list().confirmation().cancel();

        window->exportAction()->trigger();
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
            return dialog != nullptr;
        }));
        expectReadableWindow(dialog, look, "export-dialog");
        // A folder that cannot be written: the failure comes in the kit's alert.
        emit dialog->fileSelected(QStringLiteral("/proc/zentrol-none/processes.csv"));
        dialog->reject();
        ConfirmationAlert* failure = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* a = qobject_cast<ConfirmationAlert*>(w); a && a->isVisible()) failure = a;
            return failure != nullptr;
        }));
        EXPECT_EQ(failure->title(), QStringLiteral("Couldn't export the processes"));
        failure->adjustSize();
        expectReadableWindow(failure, look, "export-failure");
        ASSERT_TRUE(test::clickAlertButton(failure, QStringLiteral("OK")));
        QCoreApplication::processEvents();
    }
}

// A confirmation or a menu left open while the appearance changes takes the
// new one at once: its panel, title, message, buttons and entries read in it.
TEST_F(AppearanceGallery, AnOpenConfirmationOrMenuFollowsAnAppearanceChange)
{
    AppOnProcesses composed;
    ZentrolApp& app = composed.app;
    MainWindow* window = composed.window;
    ASSERT_TRUE(window);
    test::activate(window);
    auto* processes = qobject_cast<ProcessesSection*>(window->sectionView());
    ASSERT_TRUE(processes);
    ASSERT_TRUE(test::waitUntil([&] { return !processes->list().nodes().empty(); }));
    // Settings' appearance, and the desktop's scheme while the app follows it.
    const std::pair<const char*, std::function<void(bool)>> ways[] = {
        {"setting", [](bool dark) { showLook({"", dark, 1}); }},
        {"desktop", [](bool dark) {
             HalvoraThemeStore::shared().setMode(HalvoraAppearanceMode::system);
             HalvoraEnvironment::setDesktop({dark, false, false, false});
             for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
         }}};
    for (const auto& [way, appear] : ways)
        for (const test::Look& look : test::looks) {
            SCOPED_TRACE(std::string(way) + " " + look.name);
            appear(!look.dark);
            processes->list().confirmation().request(
                requestForRow(app.monitor(), processes->list().nodes().front().row, PendingSignal::Kind::quit));
            ConfirmationAlert* alert = processes->list().confirmation().dialog();
            ASSERT_TRUE(alert);
            alert->adjustSize();
            QCoreApplication::processEvents();
            appear(look.dark);
            expectReadableWindow(alert, look, std::string("confirmation-switched-") + way);
            processes->list().confirmation().cancel();

            // A process's context menu open meanwhile.
            appear(!look.dark);
            QMenu* context = processes->list().makeContextMenu(processes->list().nodes().front(), window);
            ASSERT_TRUE(context);
            context->popup(QPoint(40, 40));
            QCoreApplication::processEvents();
            appear(look.dark);
            expectReadableMenu(context, look, std::string("process-switched-") + way);
            delete context;
        }
    HalvoraEnvironment::setDesktop({});
}

// The Settings window, each of its panes in every look: the pane's labels
// and fields read on the window's background, which follows the appearance.
TEST_F(AppearanceGallery, EverySettingsPaneReadsInLightAndDark)
{
    AppInstance instance;
    ASSERT_TRUE(instance.listen());
    ZentrolApp app({{}, {}, false});
    app.launch(instance);
    app.windows().openSettings();
    auto* settings = qobject_cast<SettingsWindow*>(app.windows().window(AppWindows::settingsID));
    ASSERT_TRUE(settings);
    test::activate(settings);
    using Tab = SettingsWindow::Tab;
    const std::pair<Tab, const char*> tabs[] = {{Tab::general, "general"},     {Tab::appearance, "appearance"},
                                                {Tab::menuBar, "menu-bar"},    {Tab::alerts, "alerts"},
                                                {Tab::history, "history"},     {Tab::shortcuts, "shortcuts"},
                                                {Tab::updates, "updates"}};
    for (const auto& [tab, name] : tabs) {
        settings->select(tab);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        for (const test::Look& look : test::looks) {
            SCOPED_TRACE(look.name);
            showLook(look);
            expectReadableWindow(settings, look, std::string("settings-") + name);
        }
    }
}

}  // namespace
}  // namespace zentrol
