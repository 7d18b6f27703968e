// Renders the main window with this machine's own processes and readings in
// light and dark at 1x and 2x to $ZENTROL_UI_SNAPSHOT_DIR (when set) for a
// person to look at, and checks what can be checked without eyes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/MainWindow/CommandPaletteView.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/MainWindow/StatusBar.h"
#include "Zentrol/MainWindow/ZentrolSidebar.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/Views/HUDViews.h"
#include "Zentrol/Views/TesselGlyph.h"
#include "platform/linux/PlistSettingsStore.h"
#include "services/SamplingEngine.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

struct Look {
    const char* name;
    bool dark;
    qreal ratio;
};
const Look looks[] = {{"light-1x", false, 1}, {"dark-1x", true, 1}, {"light-2x", false, 2}, {"dark-2x", true, 2}};

// Two passes over this machine, so the CPU figures are rates.
MonitorSnapshot thisMachine(const Clock& clock)
{
    SamplingEngine engine;
    (void)engine.sample(HostReadings::all(), true);
    QThread::msleep(400);
    MonitorSnapshot s = engine.sample(HostReadings::all(), true);
    s.date = clock.now();
    s.includesProcesses = true;
    return s;
}

struct GalleryRig {
    test::MonitorRig rig;
    QTemporaryDir folder;
    PlistSettingsStore settings{folder.filePath("settings.plist").toStdString()};
    AppWindows windows;
    ZentrolNavigation nav;
    MainWindow window{SectionContext{*rig.monitor, nav, *rig.timeline, settings, windows}};

    GalleryRig() { rig.monitor->apply(thisMachine(rig.clock)); }
};

void renderAll(QWidget* window, const std::string& name)
{
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        test::setEnvironment(window, look.dark);
        const QImage image = test::render(window, look.ratio);
        ASSERT_FALSE(image.isNull());
        test::saveSnapshot(image, QString::fromStdString(name + "-" + look.name + ".png"));
    }
}

TEST(MainWindowGallery, ProcessesWithTheInspectorBeside)
{
    GalleryRig g;
    ASSERT_FALSE(g.rig.monitor->rows().empty());
    g.nav.setSection(ZentrolSection::processes);
    g.nav.setSelection(g.rig.monitor->rows().front().sample.pid);
    g.nav.setShowInspector(true);
    // Every look shows the inspector with its details read.
    for (int i = 0; i < 10; ++i) {
        QThreadPool::globalInstance()->waitForDone(2000);
        QCoreApplication::processEvents();
    }
    renderAll(&g.window, "main-processes");
    EXPECT_TRUE(g.window.inspectorPlacement().beside);
    EXPECT_EQ(g.window.statusBar()->figures().total, static_cast<int64_t>(g.rig.monitor->rows().size()));
    EXPECT_EQ(g.window.statusBar()->currentLayout(), StatusBar::Layout::full);
}

TEST(MainWindowGallery, OverviewAndANarrowWindowWithAFloatingInspector)
{
    GalleryRig g;
    renderAll(&g.window, "main-overview");
    g.nav.setSection(ZentrolSection::processes);
    g.nav.setShowInspector(true);
    g.window.resize(MainWindow::minimumWidth, MainWindow::minimumHeight);
    renderAll(&g.window, "main-narrow");
    EXPECT_FALSE(g.window.inspectorPlacement().beside);
}

TEST(MainWindowGallery, CommandPaletteOverTheWindow)
{
    GalleryRig g;
    g.nav.setSection(ZentrolSection::processes);
    g.nav.setShowPalette(true);
    renderAll(&g.window, "main-palette-empty");
    ASSERT_TRUE(g.window.palette());
    g.window.palette()->setQuery("cpu>0");
    renderAll(&g.window, "main-palette-filter");
    const ProcessRow* quittable = test::firstQuittable(g.rig.monitor->rows(), g.rig.monitor->ownPID());
    ASSERT_TRUE(quittable);
    g.window.palette()->setQuery("kill " + QString::fromStdString(quittable->sample.name));
    g.window.palette()->runHighlighted();
    // The shared confirmation asks over the window.
    ConfirmationAlert* dialog = g.window.palette()->confirmation().dialog();
    ASSERT_TRUE(dialog);
    dialog->adjustSize();
    renderAll(dialog, "main-palette-confirm");
    g.window.palette()->confirmation().cancel();
}

TEST(MainWindowGallery, SharedViewPieces)
{
    QWidget board;
    board.setFixedSize(520, 150);
    auto* panel = new HUDPanel(true, 10, &board);
    panel->setGeometry(10, 10, 500, 130);
    int x = 24;
    for (ThermalLevel level : allThermalLevels) {
        auto* glyph = new TesselGlyph(level, 40, panel);
        glyph->setGeometry(x, 14, 40, 40);
        x += 52;
    }
    x = 24;
    for (StatusLevel level : allStatusLevels) {
        auto* mark = new HUDStatusMark(level, 8, panel);
        mark->setGeometry(x, 70, 14, 14);
        auto* caption = new HUDLabel(QString::fromUtf8(label(level).data()), panel);
        caption->setGeometry(x + 18, 68, 70, 18);
        x += 90;
    }
    auto* number = new HUDNumber(QStringLiteral("42%"), HalvoraType::Style::title2, panel);
    number->setGeometry(24, 92, 80, 30);
    auto* chart = new HUDAreaChart(panel);
    chart->setGeometry(240, 14, 240, 100);
    HUDAreaChart::Series series;
    series.values = {3, 8, 12, 9, 22, 35, 28, 31, 18, 12, 25, 40, 37};
    series.secondary = std::vector<double>{1, 2, 5, 4, 9, 12, 10, 8, 7, 5, 9, 14, 11};
    series.capacity = 20;
    series.showsBaseline = true;
    chart->setSeries(series);
    EXPECT_EQ(HUDAreaChart::top(series), 50);
    renderAll(&board, "view-pieces");
}

}  // namespace
}  // namespace zentrol
