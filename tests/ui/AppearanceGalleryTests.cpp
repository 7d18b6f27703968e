// The composed app in its own light and dark appearance at 1x and 2x: every
// section, its menus and dialogs rendered (to $ZENTROL_UI_SNAPSHOT_DIR when
// set, for a person to look at) and read from the image: text stands out from
// what is behind it, and no section shows the toolkit's own grey.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Zentrol/App/AppInstance.h"
#include "Zentrol/App/ZentrolAppDelegate.h"
#include "Zentrol/App/ZentrolApp.h"
#include "Zentrol/App/OnboardingParts.h"
#include "Zentrol/App/ZentrolOnboarding.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MenuBar/MenuBarController.h"
#include "Zentrol/MenuBar/MenuBarPanels.h"
#include "Zentrol/MenuBar/MenuBarPopover.h"
#include "Zentrol/MenuBar/MenuBarReadings.h"
#include "Zentrol/TrafficViews/SymbolButton.h"
#include "Zentrol/DevServices/PortsView.h"
#include "Zentrol/Network/NetworkSectionView.h"
#include "Zentrol/Overview/OverviewTile.h"
#include "Zentrol/Overview/OverviewView.h"
#include "Zentrol/Overview/TileDetailView.h"
#include "Zentrol/TrafficViews/InspectorToolsView.h"
#include "Zentrol/TrafficViews/TrafficInspectorView.h"
#include "Zentrol/Overview/TileReading.h"
#include "Zentrol/MainWindow/MainToolbar.h"
#include "Zentrol/MainWindow/MainWindow.h"
#include "Zentrol/MainWindow/ZentrolSidebar.h"
#include "Zentrol/ProcessList/ProcessListHeader.h"
#include "Zentrol/Overview/UsingTheMostPanel.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "Zentrol/Settings/AppearancePreview.h"
#include "Zentrol/Inspector/InspectorKit.h"
#include "Zentrol/Inspector/InspectorView.h"
#include "Zentrol/Inspector/ProcessDetailView.h"
#include "Zentrol/Timeline/RangeInsightsPanel.h"
#include "core/process/RestartLoop.h"
#include "core/process/SamplingInterval.h"
#include "halvora/SoftCapsuleButton.h"
#include "Zentrol/Settings/SettingsWindow.h"
#include "Zentrol/Alerts/AlertsUI.h"
#include "Zentrol/Views/HUDTheme.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/common/ZentrolPaths.h"
#include "core/process/ProcessSignal.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraSystemColor.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/SoftIconButton.h"
#include "halvora/SoftSegmented.h"
#include "zentrol/desktop/DesktopAppearance.h"
#include "platform/linux/ListeningSocketReader.h"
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

// --- Themes and status colours ---------------------------------------------------

// One palette of a built-in theme: the theme and the appearance it shows.
struct ThemeLook {
    std::string id;
    bool dark;
    std::string name;
};

// Every built-in theme in each appearance it has, in swatch order.
std::vector<ThemeLook> everyThemeLook()
{
    std::vector<ThemeLook> looks;
    for (const HalvoraTheme& theme : HalvoraTheme::presets())
        for (const bool dark : {false, true})
            if (dark ? theme.dark().has_value() : theme.light().has_value())
                looks.push_back({theme.id(), dark, theme.id() + (dark ? "-dark" : "-light")});
    return looks;
}

void settle()
{
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

// As the user picks them in Settings › Appearance.
void showTheme(const ThemeLook& look)
{
    HalvoraThemeStore::shared().setThemeID(look.id);
    HalvoraThemeStore::shared().setMode(look.dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
    settle();
}

void showStatusColours(ZentrolApp& app, HUDPalette palette)
{
    (void)app.settings().setString(HUDAppearance::Keys::palette, std::string(rawValue(palette)));
    settle();
}

// Whether anything was painted at `point` (what a scroll area holds beyond
// its edge is painted nowhere).
bool shows(const QImage& image, QPointF point) { return test::colorAt(image, point).alpha() > 0; }

// The faintest text a theme has: a note may be set in it, never fainter.
double faintestTextOn(const QWidget* where, QRgb behind)
{
    return contrast(HUDTheme::of(where).textTertiary().rgb() | 0xFF000000u, behind);
}

// The words that say a state in a status colour.
const QStringList statusWords{"Normal", "Elevated", "High", "Enabled"};

// What text painted in `top` (read by test::painted just before `image`)
// must reach: a status word 4.5:1, any other text (unless `onlyStatus`) at
// least the theme's faintest text level on the same fill.
void expectPaintedTextsRead(const std::vector<test::PaintedText>& texts, QWidget* top, const QImage& image,
                            const std::string& where, bool onlyStatus = false)
{
    for (const test::PaintedText& text : texts) {
        if (onlyStatus && !statusWords.contains(text.text.trimmed())) continue;
        if (text.text.trimmed().isEmpty() || text.box.width() < 2) continue;
        const QRectF box = text.box & QRectF(QPointF(0, 0), QSizeF(top->size()));
        if (box.width() < 2 || box.height() < 4 || !shows(image, box.center())) continue;
        const Reading r = read(image, box);
        const bool status = statusWords.contains(text.text.trimmed());
        const double least = status ? bodyContrast : std::min(bodyContrast, faintestTextOn(top, r.behind)) * 0.9;
        EXPECT_GE(r.contrast, least) << where << (status ? " status word \"" : " \"") << text.text.toStdString()
                                     << "\": " << r.said();
    }
}

void expectStatusWordsRead(const std::vector<test::PaintedText>& texts, QWidget* top, const QImage& image,
                           const std::string& where)
{
    expectPaintedTextsRead(texts, top, image, where, true);
}

// What each tile showed when the image was rendered: read right after it,
// before anything else runs (a tick may change a level).
std::map<const QWidget*, StatusLevel> overviewLevels(MainWindow* window)
{
    std::map<const QWidget*, StatusLevel> levels;
    for (OverviewTile* tile : window->findChildren<OverviewTile*>()) levels[tile] = tile->reading().level;
    return levels;
}

std::map<TileKind, StatusLevel> dashboardLevels(const ProcessMonitor& monitor)
{
    std::map<TileKind, StatusLevel> levels;
    for (const TileKind kind : EnumCases<TileKind>::all) levels[kind] = TileReading::live(kind, monitor).level;
    return levels;
}

// The round marks painted inside `area` (of the image's widget), near its
// top right: a tile's status dot.
std::vector<QRgb> dotsIn(const QRectF& area, const std::vector<test::PaintedMark>& marks, const QImage& image)
{
    std::vector<QRgb> dots;
    for (const test::PaintedMark& mark : marks) {
        if (mark.fill.alpha() < 255 || mark.box.width() < 4 || mark.box.width() > 9) continue;
        if (!area.contains(mark.box.center()) || mark.box.center().x() < area.center().x() ||
            mark.box.top() > area.top() + 40)
            continue;
        if (shows(image, mark.box.center())) dots.push_back(test::colorAt(image, mark.box.center()).rgb());
    }
    return dots;
}

// The main window's status colour of each level it shows, read from the
// Overview's tiles: the centre of each tile's status dot.
std::map<StatusLevel, QRgb> levelColoursOf(MainWindow* window, const QImage& image,
                                           const std::vector<test::PaintedMark>& marks,
                                           const std::map<const QWidget*, StatusLevel>& levels)
{
    std::map<StatusLevel, QRgb> colours;
    for (OverviewTile* tile : window->findChildren<OverviewTile*>()) {
        if (!tile->isVisible() || !levels.contains(tile)) continue;
        for (const QRgb dot : dotsIn(placeIn(tile, window), marks, image)) colours[levels.at(tile)] = dot;
    }
    return colours;
}

// The rendered status dots of the tiles of an open dashboard, by the level
// each tile showed.
std::vector<std::pair<StatusLevel, QRgb>> dashboardDots(QWidget* popover, const QImage& image,
                                                        const std::vector<test::PaintedMark>& marks,
                                                        const std::map<TileKind, StatusLevel>& levels)
{
    std::vector<std::pair<StatusLevel, QRgb>> dots;
    for (const TileKind kind : EnumCases<TileKind>::all) {
        auto* tile = popover->findChild<QWidget*>(QString::fromUtf8(rawValue(kind).data()));
        if (!tile || !tile->isVisible()) continue;
        for (const QRgb dot : dotsIn(placeIn(tile, popover), marks, image)) dots.emplace_back(levels.at(kind), dot);
    }
    return dots;
}

// A scroll area's bars as the user meets them: the kit's thin bar, drawn
// without arrows in a strip of its own that covers nothing it scrolls.
void expectKitScrollBars(QWidget* top, const QImage& image, const std::string& where)
{
    for (QAbstractScrollArea* area : top->findChildren<QAbstractScrollArea*>()) {
        if (!area->isVisible()) continue;
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
            if (!bar->isVisible() || bar->maximum() <= bar->minimum()) continue;
            SCOPED_TRACE(where + " " + area->metaObject()->className() + " " + area->objectName().toStdString());
            // The kit's style, or a style sheet's over the kit's application style.
            const bool kit = qobject_cast<HalvoraScrollStyle*>(bar->style()) ||
                             (bar->style()->inherits("QStyleSheetStyle") &&
                              qobject_cast<HalvoraScrollStyle*>(QApplication::style()));
            EXPECT_TRUE(kit) << "the toolkit's scroll bar";
            const bool vertical = bar->orientation() == Qt::Vertical;
            EXPECT_EQ(vertical ? bar->width() : bar->height(), HalvoraScrollStyle::extent);
            const QRect onArea(bar->mapTo(area, QPoint(0, 0)), bar->size());
            EXPECT_FALSE(onArea.intersects(area->viewport()->geometry())) << "the bar covers what it scrolls";
            // The strip's end away from the handle, where the toolkit draws
            // an arrow, shows no more than what is behind the bar (a card's
            // faint edge at most).
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = bar->orientation();
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.pageStep = bar->pageStep();
            const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
            const int length = vertical ? bar->height() : bar->width();
            const int before = vertical ? handle.top() : handle.left();
            const int after = length - (vertical ? handle.bottom() : handle.right()) - 1;
            const int room = std::max(before, after);
            if (room < HalvoraScrollStyle::extent + 4) continue;
            const int from = before > after ? 0 : length - room;
            const QPointF at = QPointF(bar->mapTo(top, QPoint(0, 0))) +
                               (vertical ? QPointF(0, from + 2) : QPointF(from + 2, 0));
            const QSizeF size = vertical ? QSizeF(bar->width(), room - 4) : QSizeF(room - 4, bar->height());
            const Reading r = read(image, QRectF(at, size).adjusted(1, 1, -1, -1));
            EXPECT_LT(r.contrast, 2.0) << "an arrow beside the handle: " << r.said();
        }
    }
}

// Where a control shows whether it is on, in its own coordinates.
std::optional<QRectF> emptyIndicator(QWidget* w)
{
    if (auto* onboarding = qobject_cast<OnboardingSwitch*>(w))
        return onboarding->isOn() ? std::nullopt : std::optional<QRectF>(QRectF(w->rect()));
    auto* button = qobject_cast<QAbstractButton*>(w);
    if (!button || !button->isCheckable() || button->isChecked() || !button->isEnabled()) return std::nullopt;
    if (qobject_cast<HalvoraToggle*>(w))
        return QRectF(w->width() - HalvoraToggle::trackWidth - 1, (w->height() - HalvoraToggle::trackHeight) / 2,
                      HalvoraToggle::trackWidth, HalvoraToggle::trackHeight);
    if (qobject_cast<SettingsRadio*>(w)) return QRectF(1, w->height() / 2.0 - 8, 16, 16);
    if (dynamic_cast<CheckRow*>(w)) return QRectF(0.5, 1.5, CheckRow::boxSide, CheckRow::boxSide);
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton option;
        option.initFrom(box);
        return QRectF(box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box));
    }
    return std::nullopt;
}

// Every control inside `top` that is off shows it at 3:1 on what is behind it.
void expectEmptyControlsRead(QWidget* top, const QImage& image, const std::string& where)
{
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!test::seenWhole(w)) continue;
        const auto indicator = emptyIndicator(w);
        if (!indicator) continue;
        // With a margin, so what is behind it is most of what is read.
        const Reading r = read(image, indicator->translated(placeIn(w, top).topLeft()).adjusted(-6, -6, 6, 6));
        EXPECT_GE(r.contrast, HalvoraContrast::graphic)
            << where << " " << w->metaObject()->className() << " \"" << w->accessibleName().toStdString()
            << "\" off: " << r.said();
    }
}

// Every label of the kit inside `top`: at least the theme's faintest text level.
void expectNotesRead(QWidget* top, const QImage& image, const std::string& where)
{
    for (HalvoraLabel* label : top->findChildren<HalvoraLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty() || label->width() < 8) continue;
        if (!test::seenWhole(label)) continue;
        const Reading r = read(image, placeIn(label, top));
        EXPECT_GE(r.contrast, std::min(bodyContrast, faintestTextOn(label, r.behind)) * 0.9)
            << where << " \"" << label->text().toStdString() << "\": " << r.said();
    }
}

// Network › Apps' note, which names where the sockets are read from once read.
HalvoraLabel* samplingNote(QWidget* window)
{
    for (HalvoraLabel* label : window->findChildren<HalvoraLabel*>())
        if (label->isVisible() && label->text().contains(QStringLiteral(" · every "))) return label;
    return nullptr;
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
        HalvoraThemeStore::shared().setThemeID(std::string(HalvoraTheme::systemID));
        // The status colours a test chose stay the process's until an app reads its settings.
        HUDAppearance::setCurrent({});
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
    // Its window made the active one, at `size` when one is given.
    explicit AppOnProcesses(std::optional<QSize> size = std::nullopt)
    {
        EXPECT_TRUE(instance.listen());
        app.launch(instance);
        app.navigation().setSection(ZentrolSection::processes);
        window = mainWindow(app);
        if (!window) return;
        if (size) window->resize(*size);
        test::activate(window);
    }
    // The Processes section once its list shows rows; null if it never does.
    ProcessesSection* listed() const
    {
        auto* processes = window ? qobject_cast<ProcessesSection*>(window->sectionView()) : nullptr;
        return processes && test::waitUntil([&] { return !processes->list().nodes().empty(); }) ? processes : nullptr;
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
        if (!test::seenWhole(w)) continue;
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
    AppOnProcesses composed(QSize(1180, 760));
    ZentrolApp& app = composed.app;
    MainWindow* window = composed.window;
    ASSERT_TRUE(window);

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
            const test::Painted drawn = test::painted(window);
            const QImage image = test::renderAsIs(window, look.ratio);
            test::saveSnapshot(image, QString::fromStdString("appearance-" + sectionName + "-" + look.name + ".png"));
            const QRectF area = placeIn(view, window);
            EXPECT_LT(shareOf(image, area, toolkitGreys(look.dark)), 0.02)
                << "the section paints the toolkit's grey";
            const Reading behind = read(image, area);
            EXPECT_EQ(isDarkColor(behind.behind), look.dark) << "section background " << hex(behind.behind).toStdString();
            // Its notes in the theme's own text levels, its status words at 4.5:1.
            expectNotesRead(window, image, sectionName);
            expectStatusWordsRead(drawn.texts, window, image, sectionName);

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
        const ProcessRow* quittable = test::firstQuittable(app.monitor().rows(), app.monitor().ownPID());
        ASSERT_TRUE(quittable);
        processes->list().confirmation().request(requestForRow(app.monitor(), *quittable, PendingSignal::Kind::quit));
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

// The tray's popovers, the dashboard and each metric's, in every built-in
// theme and appearance with the standard and the colour-blind status
// colours, at 1x and 2x: they paint the main window's background and its
// status colours, follow a change made while they are open, and their
// status words, notes, icons and scroll bar read.
TEST_F(AppearanceGallery, EveryTrayPopoverTakesTheMainWindowsThemeAndStatusColours)
{
    AppOnProcesses composed(QSize(1180, 760));
    ZentrolApp& app = composed.app;
    MainWindow* window = composed.window;
    ASSERT_TRUE(window);
    app.navigation().setSection(ZentrolSection::overview);
    auto* tray = qobject_cast<MenuBarController*>(app.delegate().menuBar());
    ASSERT_TRUE(tray);
    const auto open = [&](const MenuBarItemID& item) -> MenuBarPopover* {
        if (tray->popoverItem() != item) tray->itemClicked(item.id());
        settle();
        MenuBarPopover* popover = tray->popover();
        return popover && popover->isVisible() && tray->popoverItem() == item ? popover : nullptr;
    };
    // The readings the tiles show.
    ASSERT_TRUE(test::waitUntil([&] { return app.monitor().systemCPU().has_value() && app.monitor().memory(); }));

    const HUDPalette palettes[] = {HUDPalette::standard, HUDPalette::colorBlind};
    const std::vector<ThemeLook> themes = everyThemeLook();
    int compared = 0;
    size_t turn = 0;
    for (const ThemeLook& theme : themes)
        for (const HUDPalette palette : palettes) {
            const std::string name = theme.name + "-" + std::string(rawValue(palette));
            SCOPED_TRACE(name);
            // The dashboard stays open from the look before: it follows the change.
            ASSERT_TRUE(open(MenuBarItemID::dashboard()));
            showTheme(theme);
            showStatusColours(app, palette);

            const test::Painted mainDrawn = test::painted(window);
            const QImage main = test::renderAsIs(window, 1);
            const auto shownLevels = overviewLevels(window);
            // The window's own background, behind the section's title.
            const QRectF section = placeIn(window->sectionView(), window);
            const QRgb mainBackground = read(main, QRectF(section.left(), 0, section.width(), section.top())).behind;
            test::saveSnapshot(main, QString::fromStdString("appearance-tray-main-" + name + ".png"));
            const std::map<StatusLevel, QRgb> mainLevels = levelColoursOf(window, main, mainDrawn.marks, shownLevels);
            ASSERT_FALSE(mainLevels.empty());

            const qreal ratio = turn % 2 ? 2 : 1;
            MenuBarPopover* dashboard = open(MenuBarItemID::dashboard());
            ASSERT_TRUE(dashboard);
            const test::Painted drawn = test::painted(dashboard);
            const QImage image = test::renderAsIs(dashboard, ratio);
            const auto tileLevels = dashboardLevels(app.monitor());
            test::saveSnapshot(image, QString::fromStdString("appearance-tray-dashboard-" + name + ".png"));
            EXPECT_EQ(hex(read(image, QRectF(QPointF(0, 0), QSizeF(dashboard->size()))).behind).toStdString(), hex(mainBackground).toStdString())
                << "the dashboard's background";
            for (const auto& [level, dot] : dashboardDots(dashboard, image, drawn.marks, tileLevels)) {
                if (!mainLevels.contains(level)) continue;
                ++compared;
                EXPECT_LE(test::distance(QColor(dot), QColor(mainLevels.at(level))), 2)
                    << "a tile's status dot " << hex(dot).toStdString() << ", the window's "
                    << hex(mainLevels.at(level)).toStdString();
            }
            expectPaintedTextsRead(drawn.texts, dashboard, image, "dashboard");
            // Each tile's icon, and the footer's gear, read as graphics.
            for (const TileKind kind : EnumCases<TileKind>::all)
                if (auto* tile = dashboard->findChild<QWidget*>(QString::fromUtf8(rawValue(kind).data()));
                    tile && shows(image, placeIn(tile, dashboard).topLeft() + QPointF(14, 14))) {
                    const Reading icon = read(image, QRectF(QPointF(tile->mapTo(dashboard, QPoint(8, 8))), QSizeF(12, 12)));
                    EXPECT_GE(icon.contrast, HalvoraContrast::graphic) << rawValue(kind) << " icon: " << icon.said();
                }
            for (SoftIconButton* button : dashboard->findChildren<SoftIconButton*>()) {
                if (!button->isVisible() || !shows(image, placeIn(button, dashboard).center())) continue;
                const Reading icon = read(image, placeIn(button, dashboard));
                EXPECT_GE(icon.contrast, HalvoraContrast::graphic) << "footer icon: " << icon.said();
            }
            expectKitScrollBars(dashboard, image, "dashboard");
            // The tiles on the right lie clear of a scroll bar.
            for (QScrollBar* bar : dashboard->findChildren<QScrollBar*>()) {
                if (!bar->isVisible() || bar->orientation() != Qt::Vertical) continue;
                for (const TileKind kind : EnumCases<TileKind>::all) {
                    auto* tile = dashboard->findChild<QWidget*>(QString::fromUtf8(rawValue(kind).data()));
                    if (!tile) continue;
                    EXPECT_LE(placeIn(tile, dashboard).right(), placeIn(bar, dashboard).left())
                        << rawValue(kind) << " tile under the scroll bar";
                }
            }

            // One metric's popover, each in turn.
            const MenuBarMetric metric = EnumCases<MenuBarMetric>::all[turn % EnumCases<MenuBarMetric>::all.size()];
            MenuBarPopover* popover = open(MenuBarItemID::metric(metric));
            ASSERT_TRUE(popover);
            const test::Painted metricDrawn = test::painted(popover);
            const QImage shown = test::renderAsIs(popover, ratio);
            const StatusLevel level = MenuBarMonitorReadings::reading(metric, app.monitor()).level;
            test::saveSnapshot(shown, QString::fromStdString("appearance-tray-" + std::string(rawValue(metric)) + "-" +
                                                             name + ".png"));
            EXPECT_EQ(hex(read(shown, QRectF(QPointF(0, 0), QSizeF(popover->size()))).behind).toStdString(), hex(mainBackground).toStdString())
                << rawValue(metric) << " popover's background";
            auto* detail = popover->findChild<MenuBarMetricDetail*>();
            ASSERT_TRUE(detail);
            // The title row's status dot.
            const QRectF titleRow = placeIn(detail, popover).adjusted(0, 0, 0, 18 - detail->height());
            for (const QRgb dot : dotsIn(titleRow, metricDrawn.marks, shown)) {
                if (!mainLevels.contains(level)) continue;
                ++compared;
                EXPECT_LE(test::distance(QColor(dot), QColor(mainLevels.at(level))), 2)
                    << "the status dot " << hex(dot).toStdString() << ", the window's "
                    << hex(mainLevels.at(level)).toStdString();
            }
            expectPaintedTextsRead(metricDrawn.texts, popover, shown, std::string(rawValue(metric)));
            expectKitScrollBars(popover, shown, std::string(rawValue(metric)));
            ++turn;
        }
    EXPECT_GT(compared, int(themes.size()));
    tray->itemClicked(MenuBarItemID::dashboard().id());
}

// In every built-in theme and appearance: the Network section's notes (its
// sampling note among them), Window › Float on Top while off, every empty
// switch, check box and radio of Settings, and the welcome's list icons and
// page dots read on what is behind them.
TEST_F(AppearanceGallery, NotesEmptyControlsAndIconsReadInEveryTheme)
{
    AppOnProcesses composed(QSize(1180, 760));
    ZentrolApp& app = composed.app;
    MainWindow* window = composed.window;
    ASSERT_TRUE(window);
    app.navigation().setSection(ZentrolSection::network);
    ASSERT_TRUE(test::waitUntil([&] { return samplingNote(window) != nullptr; }, 30000)) << "no sampling note";
    QAction* floatOnTop = nullptr;
    QMenu* windowMenu = nullptr;
    for (QAction* top : window->menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("Float on Top")) floatOnTop = a, windowMenu = menu;
    ASSERT_TRUE(floatOnTop && floatOnTop->isCheckable());
    ASSERT_FALSE(floatOnTop->isChecked());

    app.windows().openSettings();
    auto* settings = qobject_cast<SettingsWindow*>(app.windows().window(AppWindows::settingsID));
    ASSERT_TRUE(settings);
    using Tab = SettingsWindow::Tab;
    const std::pair<Tab, const char*> tabs[] = {{Tab::general, "general"}, {Tab::appearance, "appearance"},
                                                {Tab::menuBar, "menu-bar"}, {Tab::alerts, "alerts"},
                                                {Tab::history, "history"}};

    const std::vector<ThemeLook> themes = everyThemeLook();
    for (size_t i = 0; i < themes.size(); ++i) {
        const ThemeLook& theme = themes[i];
        const qreal ratio = i % 2 ? 2 : 1;
        SCOPED_TRACE(theme.name);
        showTheme(theme);

        const QImage network = test::render(window, 1);
        test::saveSnapshot(network, QString::fromStdString("appearance-network-" + theme.name + ".png"));
        ASSERT_TRUE(samplingNote(window));
        expectNotesRead(window, network, "network");

        windowMenu->popup(QPoint(40, 40));
        QCoreApplication::processEvents();
        const QImage menu = test::render(windowMenu, ratio);
        test::saveSnapshot(menu, QString::fromStdString("appearance-menu-Window-" + theme.name + ".png"));
        // The empty box in the check column, left of the title.
        const QRect item = windowMenu->actionGeometry(floatOnTop);
        const Reading box = read(menu, QRectF(item.left(), item.top(), 24, item.height()));
        EXPECT_GE(box.contrast, HalvoraContrast::graphic) << "Float on Top, off: " << box.said();
        windowMenu->hide();

        for (const auto& [tab, name] : tabs) {
            settings->select(tab);
            settle();
            const QImage pane = test::render(settings, ratio);
            test::saveSnapshot(pane, QString::fromStdString(std::string("appearance-settings-") + name + "-" +
                                                            theme.name + ".png"));
            expectEmptyControlsRead(settings, pane, name);
            expectNotesRead(settings, pane, name);
        }

        for (QAction* top : window->menuBar()->actions())
            if (QMenu* menu = top->menu())
                for (QAction* a : menu->actions())
                    if (a->text() == QStringLiteral("Welcome to Zentrol")) a->trigger();
        QWidget* welcome = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("zentrol-onboarding") && w->isVisible()) welcome = w;
            return welcome != nullptr;
        }));
        settle();
        const QImage page = test::render(welcome, ratio);
        test::saveSnapshot(page, QString::fromStdString("appearance-welcome-" + theme.name + ".png"));
        // The list's icons, the page dots, the current one's and the others'.
        const auto expectIconsRead = [&](const QImage& image, const std::string& page) {
            int icons = 0;
            for (QWidget* w : welcome->findChildren<QWidget*>()) {
                if (!dynamic_cast<OnboardingSymbol*>(w) || !w->isVisible()) continue;
                ++icons;
                const Reading r = read(image, placeIn(w, welcome));
                EXPECT_GE(r.contrast, HalvoraContrast::graphic) << page << " icon: " << r.said();
            }
            EXPECT_GT(icons, 0) << page;
            QWidget* dots = nullptr;
            for (QWidget* w : welcome->findChildren<QWidget*>())
                if (w->isVisible() && w->accessibleName().startsWith(QStringLiteral("Page "))) dots = w;
            ASSERT_TRUE(dots) << page;
            for (qreal x = 0; x + 7 <= dots->width(); x += 13) {
                const Reading r = read(image, QRectF(placeIn(dots, welcome).topLeft() + QPointF(x - 3, -3), QSizeF(13, 13)));
                EXPECT_GE(r.contrast, HalvoraContrast::graphic) << page << " page dot at " << x << ": " << r.said();
            }
            expectNotesRead(welcome, image, page);
        };
        expectIconsRead(page, "welcome");
        // The second page: its rows' symbols and the switches that are off.
        auto* scaffold = welcome->findChild<OnboardingScaffold*>();
        ASSERT_TRUE(scaffold);
        scaffold->forwardButton()->click();
        settle();
        const QImage setUp = test::render(welcome, ratio);
        test::saveSnapshot(setUp, QString::fromStdString("appearance-welcome-set-up-" + theme.name + ".png"));
        expectIconsRead(setUp, "set up");
        expectEmptyControlsRead(welcome, setUp, "set up");
        OnboardingWindowHost::shared().finish();
        settle();
    }
}

// Every surface that scrolls, dark at 2x and light at 1x: the main window's
// sections, a tile's detail, the certificate sheet, Settings and a popover
// held as short as a small screen at 2x leaves it: each scrolls with the
// kit's thin bar, in a strip of its own beside what it scrolls.
TEST_F(AppearanceGallery, EveryScrollingSurfaceUsesTheKitsBarBesideItsContent)
{
    AppOnProcesses composed(QSize(1100, 560));  // short enough that every section scrolls
    ZentrolApp& app = composed.app;
    MainWindow* window = composed.window;
    ASSERT_TRUE(window);
    const test::Look shown[] = {test::looks[3], test::looks[0]};
    for (const test::Look& look : shown) {
        SCOPED_TRACE(look.name);
        showLook(look);
        int scrolling = 0;
        for (const ZentrolSection section : EnumCases<ZentrolSection>::all) {
            app.navigation().setSection(section);
            for (int i = 0; i < 10; ++i) {
                QCoreApplication::processEvents();
                QTest::qWait(10);
            }
            const QImage image = test::render(window, look.ratio);
            test::saveSnapshot(image, QString::fromStdString("appearance-scroll-" + std::string(rawValue(section)) +
                                                             "-" + look.name + ".png"));
            expectKitScrollBars(window, image, std::string(rawValue(section)));
            for (QScrollBar* bar : window->findChildren<QScrollBar*>()) scrolling += bar->isVisible() && bar->maximum() > 0;
        }
        EXPECT_GE(scrolling, 3) << "too few sections scroll to tell";

        // A tile's detail, opened by a click on the tile.
        app.navigation().setSection(ZentrolSection::overview);
        settle();
        auto* overview = window->findChild<OverviewView*>();
        ASSERT_TRUE(overview);
        OverviewTile* tile = window->findChild<OverviewTile*>();
        ASSERT_TRUE(tile);
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        // Once it has faded in.
        ASSERT_TRUE(test::waitUntil([&] {
            return overview->detail() && overview->detail()->isVisible() && !overview->detail()->graphicsEffect();
        }));
        settle();
        const QImage detail = test::render(window, look.ratio);
        test::saveSnapshot(detail, QString::fromStdString(std::string("appearance-scroll-tile-detail-") + look.name + ".png"));
        expectKitScrollBars(window, detail, "tile detail");
        // Its bar runs along the card's straight edge, clear of the rounded corners.
        TileDetailView* page = overview->detail();
        const QRectF card = QRectF(page->rect()).adjusted(12, 12, -12, -12);
        int bars = 0;
        for (QScrollBar* bar : page->findChildren<QScrollBar*>()) {
            if (!bar->isVisible() || bar->orientation() != Qt::Vertical || bar->maximum() <= 0) continue;
            ++bars;
            const QRectF onPage(QPointF(bar->mapTo(page, QPoint(0, 0))), QSizeF(bar->size()));
            EXPECT_LE(onPage.right(), card.right() + 1);
            EXPECT_GE(onPage.top(), card.top() + TileDetailView::cardRadius) << "the bar over the card's top corner";
            EXPECT_LE(onPage.bottom(), card.bottom() - TileDetailView::cardRadius + 1)
                << "the bar over the card's bottom corner";
        }
        EXPECT_EQ(bars, 1) << "the detail does not scroll";
        overview->closeDetail();

        // The Traffic Inspector's certificate sheet, from its readiness button.
        app.navigation().setSection(ZentrolSection::network);
        settle();
        auto* network = window->findChild<NetworkSectionView*>();
        ASSERT_TRUE(network);
        network->setTab(NetworkTab::inspector);
        auto* inspector = window->findChild<TrafficInspectorView*>();
        ASSERT_TRUE(inspector);
        ASSERT_TRUE(test::waitUntil([&] { return inspector->readinessButton()->isVisible(); }));
        inspector->readinessButton()->click();
        ASSERT_TRUE(test::waitUntil([&] { return inspector->toolsSheet() && inspector->toolsSheet()->isVisible(); }));
        InspectorToolsView* sheet = inspector->toolsSheet();
        ASSERT_EQ(sheet->tab(), InspectorToolsView::Tab::certificate);
        sheet->resize(sheet->width(), 420);
        settle();
        const QImage certificate = test::render(sheet, look.ratio);
        test::saveSnapshot(certificate, QString::fromStdString(std::string("appearance-scroll-certificate-") + look.name + ".png"));
        expectKitScrollBars(sheet, certificate, "certificate sheet");
        sheet->close();
        network->setTab(NetworkTab::apps);
        settle();

        // Settings, held short.
        app.windows().openSettings();
        auto* settings = qobject_cast<SettingsWindow*>(app.windows().window(AppWindows::settingsID));
        ASSERT_TRUE(settings);
        settings->select(SettingsWindow::Tab::appearance);
        settle();
        const QImage pane = test::render(settings, look.ratio);
        expectKitScrollBars(settings, pane, "settings");
        settings->hide();

        // The dashboard, as tall as the room under a tray on a 1280x720
        // screen at 2x leaves it (with or without busy apps to list).
        auto* tray = qobject_cast<MenuBarController*>(app.delegate().menuBar());
        ASSERT_TRUE(tray);
        tray->itemClicked(MenuBarItemID::dashboard().id());
        MenuBarPopover* popover = tray->popover();
        ASSERT_TRUE(popover && popover->isVisible() && popover->content());
        const QRect screen(0, 0, 640, 360), item(560, 0, 24, 24);
        popover->content()->setMaximumHeight(MenuBarPopover::room(item, screen.adjusted(0, 24, 0, 0)) - 2);
        popover->adjustSize();
        settle();
        const QImage held = test::render(popover, look.ratio);
        test::saveSnapshot(held, QString::fromStdString(std::string("appearance-scroll-dashboard-") + look.name + ".png"));
        expectKitScrollBars(popover, held, "dashboard");
        QScrollBar* bar = nullptr;
        for (QScrollBar* b : popover->findChildren<QScrollBar*>())
            if (b->isVisible() && b->orientation() == Qt::Vertical && b->maximum() > 0) bar = b;
        ASSERT_TRUE(bar) << "the held dashboard scrolls";
        for (const TileKind kind : EnumCases<TileKind>::all) {
            auto* mini = popover->findChild<QWidget*>(QString::fromUtf8(rawValue(kind).data()));
            ASSERT_TRUE(mini);
            EXPECT_LE(placeIn(mini, popover).right(), placeIn(bar, popover).left())
                << rawValue(kind) << " tile's edge and dot under the bar";
        }
        tray->itemClicked(MenuBarItemID::dashboard().id());
        settle();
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
    ProcessesSection* processes = composed.listed();
    ASSERT_TRUE(processes);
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
            const ProcessRow* quittable = test::firstQuittable(app.monitor().rows(), app.monitor().ownPID());
            ASSERT_TRUE(quittable);
            processes->list().confirmation().request(requestForRow(app.monitor(), *quittable, PendingSignal::Kind::quit));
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


// --- Every text and every control's state, read from the pixels ------------------

// The image's pixels over `logical`.
QRect devicePixels(const QImage& image, const QRectF& logical)
{
    const qreal ratio = image.devicePixelRatio();
    return QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect() & image.rect();
}

// The outline of a box drawn inside `logical` as the eye takes it in: the
// ink found there, each side read a pixel row (or column) at a time across
// the middle of its length, the row's pixel that stands out most from what
// is behind the box. The weakest row of the weakest side is what it shows: a
// side spread over two pixels at half its colour reads at what they show.
Reading outline(const QImage& image, const QRectF& logical)
{
    const QRect r = devicePixels(image, logical);
    const Reading whole = read(image, logical);
    Reading weakest = whole;
    const auto at = [&](int x, int y) { return image.pixel(x, y) | 0xFF000000u; };
    int left = r.right(), right = r.left(), top = r.bottom(), bottom = r.top();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (contrast(at(x, y), whole.behind) >= 1.4)
                left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    if (right - left < 4 || bottom - top < 4) {
        weakest.contrast = 1;
        return weakest;
    }
    const int band = std::max(2, int(std::ceil(2 * image.devicePixelRatio())));
    const auto strongest = [&](int x0, int x1, int y0, int y1) {
        Reading line{whole.behind, whole.behind, 1, 0};
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (const double c = contrast(at(x, y), whole.behind); c > line.contrast) line.contrast = c, line.ink = at(x, y);
        return line;
    };
    weakest.contrast = 21;
    const auto keep = [&](const Reading& line) {
        if (line.contrast < weakest.contrast) weakest = line;
    };
    const int w = right - left, h = bottom - top;
    for (int y = top + h * 3 / 10; y <= bottom - h * 3 / 10; ++y) {
        keep(strongest(left, left + band - 1, y, y));
        keep(strongest(right - band + 1, right, y, y));
    }
    for (int x = left + w * 3 / 10; x <= right - w * 3 / 10; ++x) {
        keep(strongest(x, x, top, top + band - 1));
        keep(strongest(x, x, bottom - band + 1, bottom));
    }
    return weakest;
}

// Every empty box of `menu`'s checkable entries, in the check column left
// of its title, reads at 3:1 on the menu.
void expectEmptyMenuBoxesRead(QMenu* menu, qreal ratio, const std::string& where)
{
    menu->popup(QPoint(40, 40));
    QCoreApplication::processEvents();
    const QImage image = test::render(menu, ratio);
    test::saveSnapshot(image, QString::fromStdString("appearance-menu-boxes-" + where + ".png"));
    int boxes = 0;
    for (QAction* action : menu->actions()) {
        if (!action->isCheckable() || action->isChecked() || !action->isVisible() || !action->isEnabled()) continue;
        ++boxes;
        const QRect item = menu->actionGeometry(action);
        // Clear of the menu's frame and of the entry's title.
        const Reading box = outline(image, QRectF(item.left() + 3, item.top() + 1, item.height() - 2, item.height() - 2));
        EXPECT_GE(box.contrast, HalvoraContrast::graphic) << where << " \"" << action->text().toStdString()
                                                          << "\", off: " << box.said();
    }
    EXPECT_GT(boxes, 0) << where;
    menu->hide();
}

// Every switch inside `top` that is off: its track against the row beside it.
void expectOffTracksRead(QWidget* top, const QImage& image, const std::string& where)
{
    int tracks = 0;
    for (HalvoraToggle* toggle : top->findChildren<HalvoraToggle*>()) {
        if (!toggle->isVisible() || toggle->isChecked() || !toggle->isEnabled()) continue;
        if (!test::seenWhole(toggle)) continue;
        ++tracks;
        const QRectF track = QRectF(toggle->width() - HalvoraToggle::trackWidth - 1,
                                    (toggle->height() - HalvoraToggle::trackHeight) / 2, HalvoraToggle::trackWidth,
                                    HalvoraToggle::trackHeight)
                                 .translated(placeIn(toggle, top).topLeft());
        // The track's far end, clear of the knob, and the row just before the track.
        const QColor inside = test::colorAt(image, QPointF(track.right() - 5, track.center().y()));
        const QColor row = test::colorAt(image, QPointF(track.left() - 4, track.center().y()));
        EXPECT_GE(contrast(inside.rgb(), row.rgb()), HalvoraContrast::graphic)
            << where << " \"" << toggle->text().toStdString() << "\" off: track " << hex(inside.rgb()).toStdString()
            << " on " << hex(row.rgb()).toStdString() << ", contrast " << contrast(inside.rgb(), row.rgb());
    }
    EXPECT_GT(tracks, 0) << where << ": no switch is off";
}

// Every label of the kit inside `top` reads at 4.5:1.
void expectLabelsRead(QWidget* top, const QImage& image, const std::string& where)
{
    for (HalvoraLabel* label : top->findChildren<HalvoraLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty() || label->width() < 8) continue;
        if (!test::seenWhole(label)) continue;
        const Reading r = read(image, placeIn(label, top));
        EXPECT_GE(r.contrast, bodyContrast) << where << " \"" << label->text().toStdString() << "\": " << r.said();
    }
}

// Each empty text field inside `top` shows its placeholder at 4.5:1.
void expectPlaceholdersRead(QWidget* top, const QImage& image, const std::string& where)
{
    for (QLineEdit* field : top->findChildren<QLineEdit*>()) {
        if (!field->isVisible() || field->width() < 20 || !field->text().isEmpty() ||
            field->placeholderText().isEmpty() || !test::seenWhole(field) ||
            !shows(image, placeIn(field, top).center()))
            continue;
        const Reading r = read(image, placeIn(field, top));
        EXPECT_GE(r.contrast, bodyContrast) << where << " placeholder \"" << field->placeholderText().toStdString()
                                            << "\": " << r.said();
    }
}

// Every segment of the kit's segmented controls inside `top`: its label at
// 4.5:1 on the track, or on the pill when it is the selected one.
void expectSegmentsRead(QWidget* top, const QImage& image, const std::string& where)
{
    for (SoftSegmented* control : top->findChildren<SoftSegmented*>()) {
        // A control that cannot be used now (a theme holding the appearance) may read faintly.
        if (!control->isEnabled() || !test::seenWhole(control))
            continue;
        for (int i = 0; i < int(control->options().size()); ++i) {
            QAbstractButton* segment = control->segment(i);
            const Reading r = read(image, placeIn(segment, top).adjusted(4, 3, -4, -3));
            EXPECT_GE(r.contrast, bodyContrast) << where << " segment \"" << segment->text().toStdString()
                                                << "\": " << r.said();
        }
    }
}

// The painted text `text` in `top`, where the user reads it, at 4.5:1.
void expectPaintedTextReads(const test::Painted& drawn, QWidget* top, const QImage& image, const QString& text,
                            const std::string& where)
{
    int found = 0;
    for (const test::PaintedText& painted : drawn.texts) {
        if (painted.text.trimmed() != text) continue;
        const QRectF box = painted.box & QRectF(QPointF(0, 0), QSizeF(top->size()));
        if (box.width() < 2 || !shows(image, box.center())) continue;
        ++found;
        const Reading r = read(image, box);
        EXPECT_GE(r.contrast, bodyContrast) << where << " \"" << text.toStdString() << "\": " << r.said();
    }
    EXPECT_GT(found, 0) << where << ": \"" << text.toStdString() << "\" not painted";
}

// Each painted text of `drawn` that `wanted` picks, read where the user
// reads it in `top`'s image, with what it says.
std::vector<std::pair<QString, Reading>> paintedReadings(const test::Painted& drawn, QWidget* top, const QImage& image,
                                                         const std::function<bool(const QString&)>& wanted)
{
    std::vector<std::pair<QString, Reading>> readings;
    for (const test::PaintedText& painted : drawn.texts) {
        const QString text = painted.text.trimmed();
        if (text.isEmpty() || !wanted(text)) continue;
        const QRectF box = painted.box & QRectF(QPointF(0, 0), QSizeF(top->size()));
        if (box.width() < 2 || box.height() < 4 || !shows(image, box.center())) continue;
        readings.emplace_back(text, read(image, box));
    }
    return readings;
}

// Whether the eye takes `rgb` for red: the hue of red, red far above green and blue.
bool looksRed(QRgb rgb)
{
    const QColor c(rgb);
    const int hue = c.hsvHue();
    return (hue <= 12 || hue >= 348) && c.red() - std::max(c.green(), c.blue()) >= 120;
}

// Whether `rgb` is the theme's `accent` to the eye: the accent's hue, where
// the accent has one to speak of.
bool showsAccent(QRgb rgb, const QColor& accent)
{
    if (accent.hsvSaturationF() < 0.2f) return true;
    const int apart = std::abs(QColor(rgb).hsvHue() - accent.hsvHue());
    return std::min(apart, 360 - apart) <= 12;
}

// Text set in the theme's accent: 4.5:1 on what is behind it, and still the accent.
void expectAccentTextReads(const std::vector<std::pair<QString, Reading>>& readings, const QColor& accent,
                           const std::string& where)
{
    EXPECT_FALSE(readings.empty()) << where << ": not painted";
    for (const auto& [text, r] : readings) {
        EXPECT_GE(r.contrast, bodyContrast) << where << " \"" << text.toStdString() << "\": " << r.said();
        EXPECT_TRUE(showsAccent(r.ink, accent)) << where << " \"" << text.toStdString() << "\" is not the accent "
                                                << accent.name().toStdString() << ": " << r.said();
    }
}

// A destructive button's title, where the user reads it: 4.5:1 on the
// button's fill, and red.
void expectRedTitleReads(const QWidget* button, const QWidget* top, const QImage& image, const std::string& where)
{
    ASSERT_TRUE(button) << where;
    // Inside the button's edge and any focus ring around it.
    const Reading r = read(image, placeIn(button, top).adjusted(8, 5, -8, -5));
    EXPECT_GE(r.contrast, bodyContrast) << where << ": " << r.said();
    EXPECT_TRUE(looksRed(r.ink)) << where << " is not red: " << r.said();
}

// In every built-in theme and appearance, at 1x and 2x, each case that read
// below its ratio: the empty boxes of Window › Float on Top and of the
// Processes column menu (3:1), the Settings switches' off tracks against
// their row (3:1), and at 4.5:1 the sidebar's process count (on its row and
// on the selection), the search placeholders, Network › Apps' sampling note,
// the selected Timeline span on the accent, the helper's status, the
// Settings footers and notes, the popover's status words; the title of
// Optimize's Scan with its magnifying glass beside it, the segmented
// controls' labels, Settings' tabs and theme names; the sorted column's
// title and the inspector's links in the accent (still the accent), the
// process list's "New" and "Restarting ×N" badges and the inspector's
// protection chips, the destructive titles (Settings › History's Clear
// History…, a quit confirmation's Quit, the inspector's Force Quit…) in a
// red that stays red, the Timeline's "Rank by" labels and the dashboard's
// capsule buttons; and a quiet button filled in its theme's own colours, no
// two themes alike.
TEST_F(AppearanceGallery, EveryTextAndEveryControlsStateReadsInEveryTheme)
{
    AppOnProcesses composed(QSize(1180, 760));
    ZentrolApp& app = composed.app;
    MainWindow* window = composed.window;
    ASSERT_TRUE(window);
    ProcessesSection* processes = composed.listed();
    ASSERT_TRUE(processes);
    QMenu* windowMenu = nullptr;
    for (QAction* top : window->menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* a : menu->actions())
                if (a->text() == QStringLiteral("Float on Top")) windowMenu = menu;
    ASSERT_TRUE(windowMenu);
    SidebarSectionRow* processRow = nullptr;
    for (SidebarSectionRow* row : window->findChildren<SidebarSectionRow*>())
        if (row->section() == ZentrolSection::processes) processRow = row;
    ASSERT_TRUE(processRow);
    ASSERT_TRUE(test::waitUntil([&] { return !processRow->badge().isEmpty(); }));

    // Programs of the test's own, under names no other process has: one
    // started again and again (its row says "Restarting ×N") and one just
    // started ("New").
    test::TempDir programs;
    const std::string ticker = programs.file("zentrol-badge-tick"), newcomer = programs.file("zentrol-badge-new");
    for (const std::string& copy : {ticker, newcomer}) {
        std::filesystem::copy_file("/bin/sleep", copy);
        ::chmod(copy.c_str(), 0755);
    }
    app.monitor().setInterval(SamplingInterval::one);
    // The list keeps the last 200 ended processes, which a busy machine
    // ends in seconds: the ticker runs again and again for the whole test,
    // so its loop always holds its latest runs.
    test::ChildProcess ticking({"/bin/sh", "-c", "while :; do \"$0\" 1.5; done", ticker});
    ASSERT_TRUE(ticking.started());
    const auto loopShown = [&] {
        for (const ProcessRow& row : app.monitor().rows())
            if (row.sample.path == ticker)
                if (const RestartLoop* loop = app.monitor().insights().restartLoop(row); loop && loop->badge())
                    return true;
        return false;
    };
    ASSERT_TRUE(test::waitUntil(loopShown, 120000)) << "no restart loop";
    std::optional<test::ChildProcess> fresh;
    std::chrono::steady_clock::time_point freshSince;
    // "New" for a minute from its start: one that may have outlived it is replaced.
    const auto freshProcess = [&]() -> pid_t {
        if (!fresh || std::chrono::steady_clock::now() - freshSince > std::chrono::seconds(40)) {
            fresh.emplace(std::vector<std::string>{newcomer, "600"});
            freshSince = std::chrono::steady_clock::now();
            EXPECT_TRUE(test::waitUntil([&] { return app.monitor().row(fresh->pid()) != nullptr; }, 30000));
        }
        return fresh->pid();
    };

    app.navigation().setSection(ZentrolSection::network);
    ASSERT_TRUE(test::waitUntil([&] { return samplingNote(window) != nullptr; }, 30000)) << "no sampling note";
    app.windows().openSettings();
    auto* settings = qobject_cast<SettingsWindow*>(app.windows().window(AppWindows::settingsID));
    ASSERT_TRUE(settings);
    auto* tray = qobject_cast<MenuBarController*>(app.delegate().menuBar());
    ASSERT_TRUE(tray);
    using Tab = SettingsWindow::Tab;
    const std::pair<Tab, const char*> tabs[] = {{Tab::general, "general"},     {Tab::appearance, "appearance"},
                                                {Tab::menuBar, "menu-bar"},    {Tab::alerts, "alerts"},
                                                {Tab::history, "history"},     {Tab::shortcuts, "shortcuts"},
                                                {Tab::updates, "updates"}};

    // The quiet button's fill in each theme, by appearance: each theme's own.
    std::map<bool, std::multimap<std::string, std::string>> buttonFills;
    int links = 0;
    for (const ThemeLook& theme : everyThemeLook()) {
        showTheme(theme);
        for (const qreal ratio : {1.0, 2.0}) {
            const std::string look = theme.name + (ratio > 1 ? "-2x" : "-1x");
            SCOPED_TRACE(look);

            expectEmptyMenuBoxesRead(windowMenu, ratio, "Window-" + look);
            std::unique_ptr<QMenu> columns(processes->list().header().makeColumnMenu(ProcessColumnID::cpu, window));
            expectEmptyMenuBoxesRead(columns.get(), ratio, "columns-" + look);

            // The sidebar's count, on the selected row and on a plain one.
            const auto expectCountReads = [&](const QImage& image, const std::string& where) {
                const QFont font = HUDTheme::of(processRow).numberFont(HalvoraType::Style::caption);
                const qreal w = QFontMetricsF(font).horizontalAdvance(processRow->badge());
                const QRectF badge(processRow->width() - 10 - w - 1, 4, w + 2, processRow->height() - 8);
                const Reading r = read(image, badge.translated(placeIn(processRow, window).topLeft()));
                EXPECT_GE(r.contrast, bodyContrast) << where << " process count: " << r.said();
            };
            app.navigation().setSection(ZentrolSection::processes);
            settle();
            {
                const test::Painted drawn = test::painted(window);
                const QImage image = test::renderAsIs(window, ratio);
                test::saveSnapshot(image, QString::fromStdString("appearance-read-processes-" + look + ".png"));
                expectCountReads(image, "selected");
                expectPlaceholdersRead(window, image, "processes");
                // The zoom picker's selected span, on the accent.
                expectPaintedTextReads(drawn, window, image, QStringLiteral("1 h"), "timeline span");
                // The sorted column's title, in the accent.
                expectAccentTextReads(paintedReadings(drawn, window, image, [](const QString& t) { return t == "CPU %"; }),
                                      HUDTheme::of(window).accent(), "sorted column");
            }
            {
                // The badges of the test's own programs, shown alone by the search.
                window->toolbar()->searchField()->setText(QStringLiteral("zentrol-badge"));
                const auto isBadge = [](const QString& t) { return t == "New" || t.startsWith("Restarting \u00D7"); };
                const pid_t newPID = freshProcess();
                test::Painted drawn;
                // Each run of the ticker is listed for a moment of its own.
                ASSERT_TRUE(test::waitUntil([&] {
                    drawn = test::painted(window);
                    std::set<QString> kinds;
                    for (const test::PaintedText& t : drawn.texts)
                        if (isBadge(t.text.trimmed())) kinds.insert(t.text.trimmed().left(3));
                    return kinds.size() == 2;
                }, 60000)) << "the New and Restarting badges";
                const QImage image = test::renderAsIs(window, ratio);
                test::saveSnapshot(image, QString::fromStdString("appearance-read-badges-" + look + ".png"));
                for (const auto& [text, r] : paintedReadings(drawn, window, image, isBadge))
                    EXPECT_GE(r.contrast, bodyContrast) << "badge \"" << text.toStdString() << "\": " << r.said();

                // The inspector of the newcomer: its links to its parents, its
                // protection chips and Force Quit…, scrolled to.
                app.navigation().setSelection(newPID);
                app.navigation().setShowInspector(true);
                auto* inspector = qobject_cast<InspectorView*>(window->inspector());
                ASSERT_TRUE(inspector);
                // The detail rebuilds its rows as its readings come in.
                std::string missing;  // what the last look lacked
                const auto forceQuit = [&]() -> QWidget* {
                    const ProcessDetailView* detail = inspector->processDetail();
                    if (!detail || detail->row().sample.pid != newPID) missing = "the newcomer's detail";
                    else if (detail->findChildren<QWidget*>(QStringLiteral("chipOff")).isEmpty()) missing = "its protections";
                    else if (auto* button = detail->findChild<QAbstractButton*>(QStringLiteral("forceQuit"))) {
                        const QRect seen = button->visibleRegion().boundingRect();
                        missing = "Force Quit\u2026 seen whole: it shows " + std::to_string(seen.width()) + "\u00D7" +
                                  std::to_string(seen.height()) + " at " + std::to_string(seen.x()) + "," +
                                  std::to_string(seen.y()) + " of " + std::to_string(button->width()) + "\u00D7" +
                                  std::to_string(button->height()) + (button->isVisible() ? "" : ", hidden");
                        return button;
                    } else missing = "its Force Quit\u2026";
                    return nullptr;
                };
                auto* force = static_cast<QAbstractButton*>(test::scrolledIntoView(forceQuit, 200));
                if (!force)
                    test::saveSnapshot(test::renderAsIs(window, ratio),
                                       QString::fromStdString("appearance-read-inspector-unseen-" + look + ".png"));
                ASSERT_TRUE(force) << "the newcomer's inspector: no " << missing;
                const QImage inspected = test::renderAsIs(window, ratio);
                test::saveSnapshot(inspected, QString::fromStdString("appearance-read-inspector-" + look + ".png"));
                expectRedTitleReads(force, window, inspected, "Force Quit\u2026");
                std::vector<std::pair<QString, Reading>> parents;
                for (InspectorButton* b : inspector->findChildren<InspectorButton*>())
                    if (b->look() == InspectorButton::Look::link && test::seenWhole(b))
                        parents.emplace_back(b->text(), read(inspected, placeIn(b, window)));
                links += int(parents.size());
                if (!parents.empty()) expectAccentTextReads(parents, HUDTheme::of(window).accent(), "parent link");
                for (const char* chip : {"chipOn", "chipOff"})
                    for (QWidget* w : inspector->findChildren<QWidget*>(QString::fromLatin1(chip)))
                        if (test::seenWhole(w)) {
                            // Its word, right of its shield.
                            const Reading r = read(inspected, placeIn(w, window).adjusted(w->height() + 4, 0, 0, 0));
                            EXPECT_GE(r.contrast, bodyContrast) << w->accessibleName().toStdString() << ": " << r.said();
                        }
                app.navigation().setShowInspector(false);

                // Quitting it asks first, the Quit in red.
                ASSERT_FALSE(processes->list().nodes().empty());
                processes->list().confirmation().request(
                    requestForRow(app.monitor(), processes->list().nodes().front().row, PendingSignal::Kind::quit));
                ConfirmationAlert* alert = processes->list().confirmation().dialog();
                ASSERT_TRUE(alert);
                alert->adjustSize();
                settle();
                const QImage asked = test::render(alert, ratio);
                test::saveSnapshot(asked, QString::fromStdString("appearance-read-quit-" + look + ".png"));
                expectRedTitleReads(test::alertButton(alert, QStringLiteral("Quit")), alert, asked, "Quit");
                processes->list().confirmation().cancel();
                window->toolbar()->searchField()->clear();
                settle();
            }
            app.navigation().setSection(ZentrolSection::timeline);
            settle();
            if (auto* insights = window->findChild<RangeInsightsPanel*>(); insights && insights->isVisible()) {
                // The "Rank by" labels at the footnote size, the chosen one on the accent.
                const test::Painted drawn = test::painted(insights);
                const QImage image = test::renderAsIs(insights, ratio);
                for (const char* label : {"CPU", "Memory", "Disk"})
                    expectPaintedTextReads(drawn, insights, image, QString::fromLatin1(label), "rank by");
            } else {
                ADD_FAILURE() << "no Timeline insights";
            }
            app.navigation().setSection(ZentrolSection::network);
            settle();
            {
                const QImage image = test::renderAsIs(window, ratio);
                test::saveSnapshot(image, QString::fromStdString("appearance-read-network-" + look + ".png"));
                expectCountReads(image, "unselected");
                ASSERT_TRUE(samplingNote(window));
                const Reading note = read(image, placeIn(samplingNote(window), window));
                EXPECT_GE(note.contrast, bodyContrast) << "sampling note: " << note.said();
                expectPlaceholdersRead(window, image, "network");
                expectLabelsRead(window, image, "network");
                expectSegmentsRead(window, image, "network");
            }
            app.navigation().setSection(ZentrolSection::optimize);
            settle();
            {
                const QImage image = test::renderAsIs(window, ratio);
                test::saveSnapshot(image, QString::fromStdString("appearance-read-optimize-" + look + ".png"));
                HalvoraButton* scan = nullptr;
                for (HalvoraButton* b : window->findChildren<HalvoraButton*>())
                    if (b->isVisible() && b->text() == QStringLiteral("Scan")) scan = b;
                ASSERT_TRUE(scan);
                const QRectF button = placeIn(scan, window);
                const Reading title = read(image, button.adjusted(2, 2, -2, -2));
                EXPECT_GE(title.contrast, bodyContrast) << "Scan: " << title.said();
                // Left of where the title alone would start: the magnifying glass.
                const qreal alone = (scan->width() - QFontMetricsF(scan->font()).horizontalAdvance(scan->text())) / 2;
                const Reading glass = read(image, QRectF(button.left() + 4, button.top() + 3, alone - 5, button.height() - 6));
                EXPECT_GE(glass.contrast, HalvoraContrast::graphic) << "Scan's symbol: " << glass.said();
            }

            for (const auto& [tab, name] : tabs) {
                settings->select(tab);
                settle();
                const test::Painted drawn = test::painted(settings);
                const QImage pane = test::renderAsIs(settings, ratio);
                test::saveSnapshot(pane, QString::fromStdString(std::string("appearance-read-settings-") + name + "-" +
                                                                look + ".png"));
                expectLabelsRead(settings, pane, name);
                expectSegmentsRead(settings, pane, name);
                expectPlaceholdersRead(settings, pane, name);
                if (tab == Tab::shortcuts) expectPaintedTextReads(drawn, settings, pane, QStringLiteral("Record Shortcut"), name);
                // The toolbar's tabs, the chosen one and the others.
                for (const char* title : {"General", "Appearance", "Menu Bar", "Alerts", "History", "Shortcuts", "Updates"})
                    expectPaintedTextReads(drawn, settings, pane, QString::fromUtf8(title), std::string(name) + " tab");
                if (tab == Tab::appearance)
                    for (const HalvoraTheme& swatch : HalvoraTheme::presets())
                        expectPaintedTextReads(drawn, settings, pane, QString::fromStdString(swatch.name()), "swatch");
                if (tab == Tab::general) {
                    expectOffTracksRead(settings, pane, name);
                    QWidget* status = nullptr;
                    for (QWidget* w : settings->findChildren<QWidget*>())
                        if (w->isVisible() && w->accessibleName().startsWith(QStringLiteral("Helper status: "))) status = w;
                    ASSERT_TRUE(status);
                    // Its word, right of its symbol.
                    const Reading word = read(pane, placeIn(status, settings).adjusted(20, 0, 0, 0));
                    EXPECT_GE(word.contrast, bodyContrast) << status->accessibleName().toStdString() << ": " << word.said();
                }
                if (tab == Tab::history) {
                    HalvoraButton* clear = nullptr;
                    for (HalvoraButton* b : settings->findChildren<HalvoraButton*>())
                        if (b->isVisible() && b->text() == QStringLiteral("Clear History\u2026")) clear = b;
                    expectRedTitleReads(clear, settings, pane, "Clear History\u2026");
                }
                if (tab == Tab::general && ratio > 1) {
                    HalvoraButton* install = nullptr;
                    for (HalvoraButton* b : settings->findChildren<HalvoraButton*>())
                        if (b->isVisible() && b->text() == QStringLiteral("Install\u2026")) install = b;
                    ASSERT_TRUE(install);
                    const QRectF button = placeIn(install, settings);
                    const QRgb fill = test::colorAt(pane, QPointF(button.left() + 5, button.center().y())).rgb();
                    buttonFills[theme.dark].emplace(hex(fill).toStdString(), theme.name);
                    const Reading title = read(pane, button.adjusted(2, 2, -2, -2));
                    EXPECT_GE(title.contrast, bodyContrast) << "Install\u2026: " << title.said();
                }
            }
            settings->hide();

            // The dashboard's status words.
            const MenuBarItemID item = MenuBarItemID::dashboard();
            const auto shown = [&] { return tray->popover() && tray->popover()->isVisible() && tray->popoverItem() == item; };
            // Settings taking the focus closed it; a click just after a close is not taken.
            ASSERT_TRUE(test::waitUntil([&] {
                if (!shown()) tray->itemClicked(item.id());
                return shown();
            }));
            MenuBarPopover* dashboard = tray->popover();
            const test::Painted drawn = test::painted(dashboard);
            const QImage image = test::renderAsIs(dashboard, ratio);
            test::saveSnapshot(image, QString::fromStdString("appearance-read-dashboard-" + look + ".png"));
            int words = 0;
            for (const test::PaintedText& text : drawn.texts) words += statusWords.contains(text.text.trimmed());
            EXPECT_GT(words, 0) << "no status word";
            expectStatusWordsRead(drawn.texts, dashboard, image, "dashboard");
            // Its capsule buttons (Optimize…, Open Zentrol).
            for (SoftCapsuleButton* capsule : dashboard->findChildren<SoftCapsuleButton*>()) {
                if (!capsule->isVisible() || !capsule->isEnabled() || !shows(image, placeIn(capsule, dashboard).center()))
                    continue;
                const Reading r = read(image, placeIn(capsule, dashboard).adjusted(6, 4, -6, -4));
                EXPECT_GE(r.contrast, bodyContrast) << "\"" << capsule->text().toStdString() << "\": " << r.said();
            }
        }
    }
    EXPECT_GT(links, 0) << "no parent link was shown";
    tray->itemClicked(MenuBarItemID::dashboard().id());
    for (const auto& [dark, fills] : buttonFills)
        for (const auto& [fill, theme] : fills)
            EXPECT_EQ(fills.count(fill), 1u) << theme << "'s buttons are " << fill << " as another "
                                             << (dark ? "dark" : "light") << " theme's";
}

// A Python server started in a project folder, in every built-in theme and
// appearance at 1x and 2x: its port in Ports and its project's folder and
// port chip in Projects, set in the accent, read at 4.5:1 and are still the
// accent; in Network › Apps the dash that stands for its top host (it only
// listens) reads at 4.5:1 too.
TEST_F(AppearanceGallery, AServersPortProjectAndMissingHostReadInEveryTheme)
{
    if (!test::onPath("python3")) GTEST_SKIP() << "no python3 to serve a project";
    test::TempDir dir;
    const std::string project = dir.file("shop");
    std::filesystem::create_directories(project + "/.git");
    const uint16_t port = test::freePort();
    test::ChildProcess server({"python3", "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1"}, project);
    ASSERT_TRUE(test::waitFor(server, [&] {
        for (const auto& s : ListeningSocketReader::ofProcess(server.pid(), "python3", false))
            if (s.port == port) return true;
        return false;
    }));
    AppOnProcesses composed(QSize(1180, 760));
    ZentrolApp& app = composed.app;
    MainWindow* window = composed.window;
    ASSERT_TRUE(window);
    const QString portText = QString::number(port);
    const QString folder = QString::fromStdString(project);

    for (const ThemeLook& theme : everyThemeLook()) {
        showTheme(theme);
        for (const qreal ratio : {1.0, 2.0}) {
            const std::string look = theme.name + (ratio > 1 ? "-2x" : "-1x");
            SCOPED_TRACE(look);
            const QColor accent = HUDTheme::of(window).accent();
            // The texts of the section on screen that say `texts`, each in the accent.
            using Named = std::vector<std::pair<QString, const char*>>;
            const auto expectAccentTexts = [&](const std::string& section, const Named& texts) {
                settle();
                const test::Painted drawn = test::painted(window);
                const QImage image = test::renderAsIs(window, ratio);
                test::saveSnapshot(image, QString::fromStdString("appearance-read-" + section + "-" + look + ".png"));
                for (const auto& [text, what] : texts)
                    expectAccentTextReads(paintedReadings(drawn, window, image, [&](const QString& t) { return t == text; }),
                                          accent, what);
            };

            app.navigation().setSection(ZentrolSection::ports);
            ASSERT_TRUE(test::waitUntil([&] {
                for (PortRowView* row : window->findChildren<PortRowView*>())
                    if (row->isVisible() && row->socket().port == port) return true;
                return false;
            }, 30000)) << "the server's port is not listed";
            expectAccentTexts("ports", {{portText, "port"}});

            app.navigation().setSection(ZentrolSection::projects);
            ASSERT_TRUE(test::waitUntil([&] {
                auto* link = window->findChild<QAbstractButton*>(QStringLiteral("projectFolder"));
                return link && link->isVisible() && link->text() == folder;
            }, 30000)) << "the server's project card does not show";
            expectAccentTexts("projects", {{folder, "project folder"}, {":" + portText, "port chip"}});

            app.navigation().setSection(ZentrolSection::network);
            auto* network = window->findChild<NetworkSectionView*>();
            ASSERT_TRUE(network);
            network->setTab(NetworkTab::apps);
            const auto isDash = [](const QString& t) { return t == QString(QChar(0x2014)); };
            test::Painted drawn;
            ASSERT_TRUE(test::waitUntil([&] {
                drawn = test::painted(network);
                return std::any_of(drawn.texts.begin(), drawn.texts.end(),
                                   [&](const test::PaintedText& t) { return isDash(t.text.trimmed()); });
            }, 30000)) << "no app without a top host";
            const QImage image = test::renderAsIs(network, ratio);
            test::saveSnapshot(image, QString::fromStdString("appearance-read-network-apps-" + look + ".png"));
            for (const auto& [text, r] : paintedReadings(drawn, network, image, isDash))
                EXPECT_GE(r.contrast, bodyContrast) << "missing top host: " << r.said();
        }
    }
}

}  // namespace
}  // namespace zentrol
