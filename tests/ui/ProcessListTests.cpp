// The Processes section as a user drives it: the header's sorting and column
// editing, filtering, view modes, keyboard, the ended-recently group, and
// the context menu's actions on a real child process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QAccessible>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "Zentrol/Common/PaintedAccessibility.h"
#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/EnergyGuard.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Views/HUDTheme.h"
#include "core/system/DisplayUnits.h"
#include "Zentrol/Live/SectionContext.h"
#include "Zentrol/ProcessList/FilterFactsProvider.h"
#include "Zentrol/ProcessList/FilterWordsBar.h"
#include "Zentrol/ProcessList/FloatingPalette.h"
#include "Zentrol/ProcessList/ProcessColumnStore.h"
#include "Zentrol/ProcessList/ProcessKindProvider.h"
#include "Zentrol/ProcessList/ProcessListHeader.h"
#include "Zentrol/ProcessList/ProcessListView.h"
#include "Zentrol/ProcessList/ProcessSearchSupport.h"
#include "Zentrol/ProcessList/ProcessesSection.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/HalvoraThemeStore.h"
#include "halvora/HalvoraThemed.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "platform/linux/ProcessStartTime.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

using test::MonitorRig;
using test::PaintRecorder;

ProcessRow makeRow(int32_t pid, std::string name, double cpu, int32_t ppid = 1, uint32_t uid = 1000)
{
    ProcessRow row;
    row.sample.pid = pid;
    row.sample.ppid = ppid;
    row.sample.name = std::move(name);
    row.sample.uid = uid;
    row.sample.userName = uid == 0 ? "root" : "dev";
    row.sample.startTime = Date::fromTimeIntervalSince1970(1'700'000'000 + pid);
    row.sample.path = "/usr/bin/" + row.sample.name;
    row.sample.residentBytes = uint64_t(pid) << 20;
    row.sample.threads = 3;
    row.cpuPercent = cpu;
    return row;
}

// A section on a monitor of fakes, with its own settings and column store.
struct SectionRig {
    MonitorRig rig;
    test::TempDir dir;
    PlistSettingsStore settings{dir.file("settings.plist")};
    ZentrolNavigation navigation;
    AppWindows windows;
    SectionContext context{*rig.monitor, navigation, *rig.timeline, settings, windows};
    ProcessColumnStore columns{settings};
    std::unique_ptr<ProcessesSection> section;

    // `currentUID`: the user the monitor runs as; a real child belongs to ::getuid().
    explicit SectionRig(uint32_t currentUID = 1000) : rig({}, nullptr, nullptr, currentUID)
    {
        section = std::make_unique<ProcessesSection>(context, nullptr, &columns);
        section->resize(1000, 600);
        // On screen, as the user sees it: a section off screen waits for ticks.
        section->show();
    }

    void apply(std::vector<ProcessRow> rows)
    {
        MonitorSnapshot s = rig.snapshot(0.2, std::move(rows));
        s.includesProcesses = true;
        rig.monitor->apply(s);
        rig.clock.advance(2);
    }
    ProcessListView& list() { return section->list(); }
    std::vector<int32_t> shownPIDs()
    {
        std::vector<int32_t> pids;
        for (const auto& line : list().visibleLines()) pids.push_back(line.node->id());
        return pids;
    }
};

std::vector<ProcessRow> threeRows()
{
    return {makeRow(10, "alpha", 5), makeRow(11, "bravo", 40, 10), makeRow(12, "charlie", 20, 10)};
}

TEST(ProcessColumns, FirstLaunchShowsTheStandardColumnsAtTheirWidths)
{
    test::TempDir dir;
    PlistSettingsStore settings(dir.file("s.plist"));
    ProcessColumnStore store(settings);
    ProcessListHeader header(store, &settings);
    header.resize(900, 24);
    std::vector<double> widths;
    for (ProcessColumnID c : header.shownColumns()) widths.push_back(header.cellRect(c).width());
    EXPECT_EQ(widths, (std::vector<double>{56, 62, 78, 78, 78, 58, 82, 64}));
}

TEST(ProcessColumns, DraggingTheResizeStripSavesTheWidthOfThisModeOnlyWhenReleased)
{
    test::TempDir dir;
    PlistSettingsStore settings(dir.file("s.plist"));
    ProcessColumnStore store(settings);
    store.setMode(ProcessViewMode::tree);
    ProcessListHeader header(store, &settings);
    header.resize(900, 24);
    header.show();
    const QPoint strip = header.cellRect(ProcessColumnID::memory).topLeft().toPoint() + QPoint(2, 12);
    QTest::mousePress(&header, Qt::LeftButton, {}, strip);
    QMouseEvent move(QEvent::MouseMove, QPointF(strip - QPoint(30, 0)), header.mapToGlobal(QPointF(strip - QPoint(30, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&header, &move);
    EXPECT_EQ(store.width(ProcessColumnID::memory), 108);
    EXPECT_FALSE(settings.object(ProcessColumnLayout::defaultsKey)) << "not written during the drag";
    QTest::mouseRelease(&header, Qt::LeftButton, {}, strip - QPoint(30, 0));
    const std::string saved = settings.dataValue(ProcessColumnLayout::defaultsKey).value_or("");
    EXPECT_NE(saved.find(R"("widths":{"tree":{"memory":108}})"), std::string::npos) << saved;
    store.setMode(ProcessViewMode::flat);
    EXPECT_EQ(store.width(ProcessColumnID::memory), 78);
}

TEST(ProcessColumns, MenusMoveHideAndResetColumns)
{
    test::TempDir dir;
    PlistSettingsStore settings(dir.file("s.plist"));
    ProcessColumnStore store(settings);
    ProcessListHeader header(store, &settings);
    std::unique_ptr<QMenu> first(header.makeColumnMenu(ProcessColumnID::pid, nullptr));
    EXPECT_FALSE(first->actions()[0]->isEnabled()) << "Move Left on the first column";
    std::unique_ptr<QMenu> memory(header.makeColumnMenu(ProcessColumnID::memory, nullptr));
    EXPECT_EQ(memory->actions()[2]->text(), "Hide Memory");
    memory->actions()[2]->trigger();
    EXPECT_FALSE(store.layout().contains(ProcessColumnID::memory));
    std::unique_ptr<QMenu> chooser(header.makeChooserMenu(nullptr));
    QAction* reset = chooser->actions().back();
    EXPECT_TRUE(reset->isEnabled());
    reset->trigger();
    EXPECT_TRUE(store.layout().isDefault());
    EXPECT_TRUE(header.dropColumn("energy", ProcessColumnID::cpu));
    EXPECT_EQ(store.layout().columns()[1], ProcessColumnID::energy);
    EXPECT_FALSE(header.dropColumn("cpu", ProcessColumnID::cpu)) << "onto itself";
    EXPECT_FALSE(header.dropColumn("nonsense", ProcessColumnID::cpu));
}

TEST(ProcessCells, WakeupsRoundAndBarsScaleBySquareRoot)
{
    EXPECT_EQ(ProcessRowPainter::wakeupsText(ProcessIORates{0, 0, 2.5, 1.0}), "4");
    EXPECT_EQ(ProcessRowPainter::wakeupsText(ProcessIORates{0, 0, 0.4, 0.0}), "0");
    EXPECT_EQ(ProcessRowPainter::wakeupsText(std::nullopt), "—");
    EXPECT_DOUBLE_EQ(ProcessRowPainter::barFraction(25, 100), 0.5) << "a quarter of the maximum is half the width";
    EXPECT_DOUBLE_EQ(ProcessRowPainter::barFraction(0.0001, 100), 0.02);
    EXPECT_EQ(ProcessRowPainter::barFraction(0, 100), 0);
    EXPECT_EQ(ProcessRowPainter::barFraction(5, 0), 0);
    const QRectF row(0, 0, 200, 20);
    EXPECT_EQ(ProcessRowPainter::barRect(row, 0.5).width(), 100);
    for (double bad : {-1.0, std::nan(""), double(INFINITY)}) EXPECT_TRUE(ProcessRowPainter::barRect(row, bad).isEmpty()) << bad;
    EXPECT_EQ(ProcessRowPainter::barRect(row, 3).width(), 200);
    EXPECT_EQ(ProcessRowPainter::cpuLevel(49.9), StatusLevel::normal);
    EXPECT_EQ(ProcessRowPainter::cpuLevel(50), StatusLevel::elevated);
    EXPECT_EQ(ProcessRowPainter::cpuLevel(100), StatusLevel::critical);
    EXPECT_EQ(ProcessRowPainter::cpuLevel(std::nan("")), StatusLevel::normal);
}

// The icon copied from a kept drawing must land where drawing it lands, at
// the target's own pixel ratio: a widget rendered into a 2x image paints
// through a painter whose device is the 1x widget.
TEST(ProcessCells, TheCopiedStandInIconMatchesTheDrawnOne)
{
    class Canvas : public QWidget {
    public:
        QRectF box;
        bool copy = false;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.translate(0.5, 0);  // as a row painted below a half-pixel header
            if (copy) ProcessRowPainter::paintGenericExecutableCopy(painter, box, Qt::darkGray);
            else ProcessRowPainter::paintGenericExecutable(painter, box, Qt::darkGray);
        }
    };
    struct Case {
        qreal ratio;
        QRectF box;
    };
    for (const Case& c : {Case{1, {4, 4, 16, 16}}, Case{2, {4, 4.5, 16, 16}}, Case{2, {3.25, 7.75, 20, 20}},
                          Case{1.5, {5, 5.5, 16, 16}}}) {
        SCOPED_TRACE(testing::Message() << c.ratio << " " << c.box.x() << "," << c.box.y());
        Canvas canvas;
        canvas.resize(40, 40);
        canvas.box = c.box;
        const auto render = [&](bool copy) {
            canvas.copy = copy;
            QImage image(QSize(40, 40) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(Qt::white);
            canvas.render(&image, {}, {}, QWidget::DrawChildren);
            return image;
        };
        const QImage drawn = render(false);
        const QImage copied = render(true);
        int inked = 0;
        int largest = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = copied.pixel(x, y);
                if (a != qRgb(255, 255, 255)) ++inked;
                largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            }
        EXPECT_GT(inked, 20);
        // Quarter-pixel offsets: edges may differ a little, never by a shift.
        EXPECT_LE(largest, 48);
    }
}

// The cells of a line with a bar and a trend, as the tests of its painting draw it.
ProcessCellContext cpuMemoryAndTrend()
{
    ProcessCellContext context;
    context.columns = {ProcessColumnID::cpu, ProcessColumnID::memory, ProcessColumnID::trend};
    return context;
}

// A selected, busy line painted through pieces of the area a tick repaints
// (its bar and highlight filled in plain stretches where their rounded ends
// are not, its trend's line filled as an outline past one device pixel)
// shows what it shows painted whole with the plain shapes.
TEST(ProcessCells, ALinePaintedInPiecesShowsWhatItShowsPaintedWhole)
{
    DisplayUnits::setCurrent(DisplayUnits::defaultUnits());
    const ProcessListTheme theme = ProcessListTheme::make(false, false, false);
    ProcessCellContext context = cpuMemoryAndTrend();
    const ProcessNode node(makeRow(70, "worker", 61.5));
    ProcessRowInputs in;
    in.node = &node;
    in.isSelected = true;
    in.barFraction = 0.83;
    for (int i = 0; i < 60; ++i) in.history.push_back(30 + 25 * std::sin(i * 0.4));
    const QRectF line(0, 4, 600, ProcessRowMetrics::height(false));
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        context.pixelRatio = ratio;
        const auto render = [&](const QRegion* area) {
            QImage image(QSize(600, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(theme.background);
            QPainter painter(&image);
            if (area) painter.setClipRegion(*area);
            ProcessRowPainter::paintRow(painter, line, in, context, theme, area);
            return image;
        };
        // Pieces that cut through the bar's middle and reach both its ends.
        QRegion pieces;
        for (const QRect& piece : {QRect(0, 0, 3, 40), QRect(3, 0, 150, 40), QRect(153, 0, 330, 40), QRect(483, 0, 117, 40)})
            pieces += piece;
        EXPECT_EQ(render(&pieces), render(nullptr));

        // The band alone is the rounded shape, but for rounding at its ends:
        // a bar as wide as a line, one a little wider than its rounding, one
        // from a fraction of a point, and the selection's rounding.
        struct Band {
            const char* name;
            QRectF box;
            qreal radius;
        };
        for (const Band& b : {Band{"a line's width", QRectF(4, 4, 850.3, 27), 4}, Band{"short", QRectF(4, 4, 250.3, 27), 4},
                              Band{"barely past its rounding", QRectF(4, 4, 10.6, 27), 4},
                              Band{"from a fraction", QRectF(4.4, 4, 120, 27), 4},
                              Band{"the selection", QRectF(4, 4, 850, 27), 5}}) {
            SCOPED_TRACE(b.name);
            const auto band = [&](bool plain) {
                QImage image(QSize(900, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing, true);
                const QColor color(200, 40, 40, 40);
                if (plain) {
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(color);
                    painter.drawRoundedRect(b.box, b.radius, b.radius);
                } else {
                    ProcessRowPainter::fillRoundedBand(painter, b.box, b.radius, color);
                }
                return image;
            };
            const QImage plain = band(true), filled = band(false);
            int largest = 0;
            for (int y = 0; y < plain.height(); ++y)
                for (int x = 0; x < plain.width(); ++x)
                    largest = std::max({largest, std::abs(qRed(plain.pixel(x, y)) - qRed(filled.pixel(x, y))),
                                        std::abs(qGreen(plain.pixel(x, y)) - qGreen(filled.pixel(x, y)))});
            EXPECT_LE(largest, 2);
        }
    }
}

// Any strip of a line painted again over what was there shows what the whole
// line shows: the icon, the name and each badge are drawn wherever the strip
// meets them, however little of them it covers.
TEST(ProcessCells, AStripOfALinePaintedAgainShowsWhatTheWholeLineShows)
{
    DisplayUnits::setCurrent(DisplayUnits::defaultUnits());
    const ProcessListTheme theme = ProcessListTheme::make(false, false, false);
    ProcessCellContext context = cpuMemoryAndTrend();
    ProcessRow restricted = makeRow(71, "a-much-longer-process-name", 2.5);
    restricted.sample.accessDenied = true;
    const ProcessNode plain(makeRow(70, "worker", 61.5));
    const ProcessNode badged(restricted);
    const ProcessNode group(makeRow(-7, "Firefox", 3), std::nullopt, AppGroupInfo{"/usr/lib/firefox", 70, 4});
    struct Case {
        const char* name;
        const ProcessNode* node;
        bool isNew, suspended;
    };
    const QRectF line(0, 4, 600, ProcessRowMetrics::height(false));
    for (const Case& c : {Case{"a plain line", &plain, false, false}, Case{"new, suspended and restricted", &badged, true, true},
                          Case{"an app group", &group, true, false}}) {
        SCOPED_TRACE(c.name);
        ProcessRowInputs in;
        in.node = c.node;
        in.isNew = c.isNew;
        in.suspended = c.suspended;
        in.barFraction = 0.3;  // its end under the name
        for (int i = 0; i < 60; ++i) in.history.push_back(30 + 25 * std::sin(i * 0.4));
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(ratio);
            context.pixelRatio = ratio;
            QImage whole(QSize(600, 40) * ratio, QImage::Format_ARGB32_Premultiplied);
            whole.setDevicePixelRatio(ratio);
            whole.fill(theme.background);
            {
                QPainter painter(&whole);
                ProcessRowPainter::paintRow(painter, line, in, context, theme, nullptr);
            }
            for (int x = 0; x < 600; x += 5) {
                const QRegion strip(QRect(x, 0, 5, 40));
                QImage again = whole;
                QPainter painter(&again);
                painter.setClipRegion(strip);
                painter.fillRect(QRect(x, 0, 5, 40), theme.background);
                ProcessRowPainter::paintRow(painter, line, in, context, theme, &strip);
                painter.end();
                if (again != whole) ADD_FAILURE() << "the strip from " << x << " differs";
            }
        }
    }
}

// What stands out most from the colour most of `box` shows: the contrast
// of the text drawn there.
double strongestContrast(const QImage& image, const QRectF& box)
{
    const qreal ratio = image.devicePixelRatio();
    const QRect r = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect() & image.rect();
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    if (counts.empty()) return 1;
    const QRgb behind = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                            return a.second < b.second;
                        })->first;
    double strongest = 1;
    for (const auto& [rgb, n] : counts) strongest = std::max(strongest, HalvoraContrast::ratio(QColor(rgb), QColor(behind)));
    return strongest;
}

// A figure that can't be read (disk rates here) shows the placeholder dash:
// in every built-in theme and appearance, at 1x and 2x, it reads at 4.5:1
// on a plain row, on the selected one and over a row's CPU bar. A regular
// dash is thinner than a pixel at 1x and showed only part of its colour.
TEST(ProcessCells, APlaceholderDashReadsInEveryTheme)
{
    DisplayUnits::setCurrent(DisplayUnits::defaultUnits());
    SectionRig s;
    s.apply({makeRow(10, "alpha", 80), makeRow(11, "bravo", 20), makeRow(12, "charlie", 0)});
    s.navigation.setSelection(11);
    InMemorySettingsStore themes;
    HalvoraThemeStore store(themes);
    halvoraThemed(s.section.get(), store);
    const QString dash = QString::fromUtf8(ZentrolFormat::placeholder.data(), qsizetype(ZentrolFormat::placeholder.size()));
    for (const HalvoraTheme& theme : HalvoraTheme::presets())
        for (const bool dark : {false, true}) {
            if (!(dark ? theme.dark() : theme.light())) continue;
            store.setThemeID(theme.id());
            store.setMode(dark ? HalvoraAppearanceMode::dark : HalvoraAppearanceMode::light);
            QCoreApplication::processEvents();
            for (const qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(theme.id() + (dark ? " dark " : " light ") + std::to_string(int(ratio)) + "x");
                const test::Painted drawn = test::painted(s.section.get());
                const QImage image = test::renderAsIs(s.section.get(), ratio);
                int dashes = 0;
                for (const test::PaintedText& text : drawn.texts) {
                    if (text.text.trimmed() != dash) continue;
                    ++dashes;
                    EXPECT_GE(strongestContrast(image, text.box), HalvoraContrast::text)
                        << "the dash at " << text.box.x() << "," << text.box.y();
                }
                EXPECT_GE(dashes, 6) << "each row's disk rates";
            }
        }
}

TEST(ProcessCells, AppGroupLinesLeavePIDAndUserEmpty)
{
    DisplayUnits::setCurrent(DisplayUnits::defaultUnits());  // CPU per core
    ProcessNode group(makeRow(-7, "Firefox", 3), std::nullopt, AppGroupInfo{"/usr/lib/firefox", 70, 4});
    const ProcessListTheme theme = ProcessListTheme::make(true, false, false);
    ProcessCellContext context;
    EXPECT_EQ(ProcessRowPainter::cell(ProcessColumnID::pid, group, StatusLevel::normal, context, theme).text, "");
    EXPECT_EQ(ProcessRowPainter::cell(ProcessColumnID::user, group, StatusLevel::normal, context, theme).text, "");
    EXPECT_EQ(ProcessRowPainter::accessibilityText(group, false).count("PID"), 0);
    ProcessNode single(makeRow(70, "firefox", 3));
    EXPECT_EQ(ProcessRowPainter::accessibilityText(single, true).toStdString(),
              "firefox, PID 70, CPU 3.0 percent, memory 70.0 MB, suspended");
}

TEST(ProcessLifecycleBadge, RestartWinsOverNewFromThreeRelaunches)
{
    RestartLoop loop;
    loop.relaunches = 2;
    EXPECT_EQ(ProcessRowPainter::lifecycleBadgeText(true, loop), "New");
    loop.relaunches = 3;
    EXPECT_EQ(ProcessRowPainter::lifecycleBadgeText(true, loop), "Restarting ×3");
    loop.isRunning = true;
    EXPECT_EQ(ProcessRowPainter::lifecycleBadgeText(false, loop), "Restarting ×4");
    EXPECT_EQ(ProcessRowPainter::lifecycleBadgeText(false, std::nullopt), std::nullopt);
}

TEST(FilterWords, ChipsShowTheNormalisedWords)
{
    DisplayUnits::setCurrent(DisplayUnits::defaultUnits());  // CPU per core
    struct Case {
        const char* text;
        std::vector<QString> chips;
    };
    const Case cases[] = {
        {"cpu>10", {"cpu > 10.0%"}},
        {"mem>1g", {"memory > 1.00 GB"}},
        {"threads>=50", {"threads >= 50"}},
        {"user:root pid:12 port:3000", {"user: root", "pid: 12", "port: 3000"}},
        {"is:new /helper|agent/", {"is: new", "/helper|agent/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ProcessFilterQuery query(c.text);
        std::vector<QString> chips;
        for (const auto& term : query.terms) chips.push_back(FilterWordsBar::label(term));
        EXPECT_EQ(chips, c.chips);
    }
    FilterWordsBar bar;
    bar.setQuery(ProcessFilterQuery("plain words"));
    EXPECT_TRUE(bar.isHidden()) << "free text alone shows no bar";
    bar.setQuery(ProcessFilterQuery("cpu>>x"));
    EXPECT_FALSE(bar.isHidden());
    ASSERT_EQ(bar.chips().size(), 1u);
    EXPECT_TRUE(bar.chips()[0].issue);
}

TEST(ProcessListSection, ClickingHeadersSorts)
{
    SectionRig s;
    s.apply(threeRows());
    EXPECT_EQ(s.shownPIDs(), (std::vector<int32_t>{11, 12, 10})) << "CPU, busiest first";
    ProcessListHeader& header = s.list().header();
    QTest::mouseClick(&header, Qt::LeftButton, {}, header.cellRect(ProcessColumnID::cpu).center().toPoint());
    EXPECT_EQ(s.shownPIDs(), (std::vector<int32_t>{10, 12, 11})) << "the same column again flips the order";
    QTest::mouseClick(&header, Qt::LeftButton, {}, QPoint(60, 12));
    EXPECT_EQ(s.shownPIDs(), (std::vector<int32_t>{10, 11, 12})) << "name, ascending";
    EXPECT_EQ(s.settings.stringValue("zentrol.sortKey"), "name");
    QTest::mouseClick(&header, Qt::LeftButton, {}, header.cellRect(ProcessColumnID::memory).center().toPoint());
    EXPECT_EQ(s.shownPIDs(), (std::vector<int32_t>{12, 11, 10})) << "memory, largest first";
}

// A column's cell on a line of the list, where the header shows the column.
QRectF cellRect(SectionRig& s, int line, ProcessColumnID column)
{
    const QRectF header = s.list().header().cellRect(column);
    const QRectF row = s.list().lineRect(line);
    return {header.left(), row.top(), header.width(), row.height()};
}

// A section of long-running workers (no "New"), more than fit, busiest
// first, without the trend, whose line grows with every tick of its first
// minute.
std::vector<ProcessRow> longRunningWorkersWithoutTrend(SectionRig& s, int32_t count)
{
    ProcessColumnLayout layout = ProcessColumnLayout::defaultLayout();
    layout.setVisible(ProcessColumnID::trend, false);
    s.columns.setLayout(layout);
    std::vector<ProcessRow> rows;
    for (int32_t i = 0; i < count; ++i) {
        ProcessRow r = makeRow(100 + i, "worker" + std::to_string(i), count - i);
        r.sample.startTime = Date::fromTimeIntervalSince1970(1'600'000'000);
        rows.push_back(r);
    }
    return rows;
}

// A tick paints again only the parts of lines whose figures changed: the
// same figures paint nothing, one changed figure paints its cell.
TEST(ProcessListSection, ATickRepaintsOnlyThePartsThatChanged)
{
    SectionRig s;
    std::vector<ProcessRow> rows = longRunningWorkersWithoutTrend(s, 40);
    s.apply(rows);
    QApplication::processEvents();
    ASSERT_GT(s.list().lineRect(30).top(), s.list().viewport()->height()) << "more lines than fit";

    PaintRecorder painted(s.list().viewport());
    PaintRecorder scrollBar(s.list().verticalScrollBar());
    ASSERT_TRUE(s.list().verticalScrollBar()->isVisible());
    s.apply(rows);
    QApplication::processEvents();
    EXPECT_TRUE(painted.region.isEmpty()) << "the same figures";
    EXPECT_TRUE(scrollBar.region.isEmpty()) << "the same length of list";

    // A process whose line is off screen ends: it joins the ended group
    // below the lines, and nothing on screen changes.
    const ProcessRow last = rows.back();
    rows.pop_back();
    s.apply(rows);
    QApplication::processEvents();
    ASSERT_EQ(s.list().listedEnded().size(), 1u);
    EXPECT_TRUE(painted.region.isEmpty()) << "a line off screen ended";
    rows.push_back(last);
    s.apply(rows);
    QApplication::processEvents();
    painted.region = {};

    rows[3].sample.residentBytes = uint64_t(900) << 20;
    s.apply(rows);
    QApplication::processEvents();
    EXPECT_EQ(painted.region, QRegion(cellRect(s, 3, ProcessColumnID::memory).toAlignedRect()))
        << "one memory figure changed: its cell alone";

    // A busier line's bar grows: the stretch between the bar's two ends and
    // the CPU figure, not the name.
    painted.region = {};
    rows[5].cpuPercent = 35.5;
    s.apply(rows);
    QApplication::processEvents();
    const QRect line5 = s.list().lineRect(5).toAlignedRect();
    EXPECT_TRUE(painted.region.subtracted(line5).isEmpty()) << "within the line";
    EXPECT_TRUE(painted.region.contains(cellRect(s, 5, ProcessColumnID::cpu).toAlignedRect().center()));
    EXPECT_FALSE(painted.region.contains(QPoint(line5.left() + 30, line5.center().y()))) << "the icon";
    EXPECT_FALSE(painted.region.contains(cellRect(s, 5, ProcessColumnID::pid).toAlignedRect().center()));

    // Two lines trade places: the pixels of one move to the other's place,
    // and the other is painted; nothing else.
    painted.region = {};
    std::swap(rows[9].cpuPercent, rows[10].cpuPercent);
    s.apply(rows);
    QApplication::processEvents();
    const QRect line9 = s.list().lineRect(9).toAlignedRect();
    const QRect line10 = s.list().lineRect(10).toAlignedRect();
    EXPECT_FALSE(painted.region.isEmpty());
    // With the spacing below them.
    const QRect both(line9.topLeft(), line10.bottomRight() + QPoint(0, static_cast<int>(ProcessRowMetrics::rowSpacing)));
    EXPECT_TRUE(painted.region.subtracted(both).isEmpty()) << "within the two lines";
    EXPECT_FALSE(painted.region.contains(QPoint(line9.left() + 30, line9.center().y())) &&
                 painted.region.contains(QPoint(line10.left() + 30, line10.center().y())))
        << "one of the two names is moved, not painted";

    // A process starts between two lines: the lines below it move down by
    // one place without being painted again, and the new line is painted.
    painted.region = {};
    ProcessRow started = makeRow(500, "newcomer", 37.5);
    started.sample.startTime = Date::fromTimeIntervalSince1970(1'600'000'000);
    rows.insert(rows.begin() + 3, started);
    s.apply(rows);
    QApplication::processEvents();
    ASSERT_EQ(s.shownPIDs()[3], 500);
    const QRect line3 = s.list().lineRect(3).toAlignedRect();
    EXPECT_TRUE(painted.region.contains(QPoint(line3.left() + 30, line3.center().y()))) << "the new line";
    for (const int moved : {4, 8, 12}) {
        SCOPED_TRACE(moved);
        const QRect line = s.list().lineRect(moved).toAlignedRect();
        EXPECT_FALSE(painted.region.contains(QPoint(line.left() + 30, line.center().y()))) << "a line that moved down";
    }

    // Anything that moves the lines paints them all.
    painted.region = {};
    s.list().verticalScrollBar()->setValue(30);
    QApplication::processEvents();
    EXPECT_EQ(painted.region, QRegion(s.list().viewport()->rect()));
}

// The top of the list's scroll bar lies over the header's trailing strip,
// which is painted again beneath the bar whenever the list's length changes:
// the header's labels are not.
TEST(ProcessListSection, ATickThatChangesTheListsLengthPaintsNoHeaderLabels)
{
    SectionRig s;
    std::vector<ProcessRow> rows = longRunningWorkersWithoutTrend(s, 40);
    s.apply(rows);
    QApplication::processEvents();
    ProcessListHeader& header = s.list().header();
    QScrollBar* bar = s.list().verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    const QRect strip(header.width() - bar->width(), 0, bar->width(), static_cast<int>(ProcessListHeader::height));
    ASSERT_TRUE(bar->mapTo(s.section.get(), QPoint()).x() >= header.mapTo(s.section.get(), strip.topLeft()).x())
        << "the bar's top lies over the header";
    PaintRecorder painted(&header);
    PaintRecorder barPainted(bar);
    const uint64_t labels = header.labelPaints();

    rows[3].sample.residentBytes = uint64_t(900) << 20;
    s.apply(rows);
    QApplication::processEvents();
    EXPECT_TRUE(painted.region.isEmpty()) << "a changed figure";

    rows.pop_back();
    s.apply(rows);
    rows.pop_back();
    s.apply(rows);
    QApplication::processEvents();
    const QImage partly = s.section->screen()->grabWindow(s.section->winId()).toImage();
    EXPECT_FALSE(barPainted.region.isEmpty()) << "a shorter list";
    EXPECT_TRUE(painted.region.subtracted(strip).isEmpty()) << "at most the strip over the bar";
    EXPECT_EQ(header.labelPaints(), labels);
    header.repaint();
    EXPECT_GT(header.labelPaints(), labels);
    EXPECT_EQ(s.section->screen()->grabWindow(s.section->winId()).toImage(), partly)
        << "what a whole repaint of the header shows";

    painted.region = {};
    QTest::mouseClick(&header, Qt::LeftButton, {}, header.cellRect(ProcessColumnID::memory).center().toPoint());
    QApplication::processEvents();
    EXPECT_EQ(painted.region, QRegion(header.rect())) << "a new sort order";
}

// An idle process's trend moves by thousandths of a percent on a scale of at
// least 25: no pixel of it changes, so a tick paints nothing; a reading that
// moves its line paints the trend's cell.
TEST(ProcessListSection, ATrendIsPaintedAgainOnlyWhenItsLineMoves)
{
    SectionRig s;
    ProcessColumnLayout layout = ProcessColumnLayout::defaultLayout();
    layout.setVisible(ProcessColumnID::trend, true);
    s.columns.setLayout(layout);
    // A busy line sets the bars' scale; the others' bars stay at their least.
    std::vector<ProcessRow> rows{makeRow(99, "busy", 50)};
    // More than fit, so nothing but lines is on screen.
    for (int32_t i = 0; i < 30; ++i) rows.push_back(makeRow(100 + i, "idler" + std::to_string(i), 0.001));
    for (ProcessRow& r : rows) r.sample.startTime = Date::fromTimeIntervalSince1970(1'600'000'000);
    // A trend of fewer than 60 readings grows along its cell at each tick.
    for (int i = 0; i < 61; ++i) s.apply(rows);
    QApplication::processEvents();
    PaintRecorder painted(s.list().viewport());
    for (const double jitter : {0.002, 0.001, 0.003}) {
        for (size_t i = 1; i < rows.size(); ++i) rows[i].cpuPercent = jitter * static_cast<double>(i) / 10;
        s.apply(rows);
        QApplication::processEvents();
    }
    EXPECT_TRUE(painted.region.isEmpty()) << "thousandths of a percent";

    rows[2].cpuPercent = 20;
    s.apply(rows);
    QApplication::processEvents();
    const std::vector<int32_t> shown = s.shownPIDs();
    const int line = static_cast<int>(std::find(shown.begin(), shown.end(), rows[2].sample.pid) - shown.begin());
    ASSERT_LT(line, static_cast<int>(shown.size()));
    EXPECT_TRUE(painted.region.intersects(cellRect(s, line, ProcessColumnID::trend).toAlignedRect()));
}

// Ticks that paint only parts of lines (a cell, the stretch a bar grew or
// shrank by) leave on screen exactly what painting the whole list again
// shows: figures, bars, trends, a line whose process changed place, and a
// selected line.
TEST(ProcessListSection, PartlyRepaintedLinesShowWhatAWholeRepaintShows)
{
    SectionRig s;
    std::vector<ProcessRow> rows;
    for (int32_t i = 0; i < 30; ++i) {
        ProcessRow r = makeRow(100 + i, "worker" + std::to_string(i), 30.0 - i);
        r.sample.startTime = Date::fromTimeIntervalSince1970(1'600'000'000);
        rows.push_back(r);
    }
    s.apply(rows);
    QApplication::processEvents();
    s.navigation.setSelection(rows[2].sample.pid);
    QApplication::processEvents();
    const auto onScreen = [&] {
        QApplication::processEvents();
        return s.section->screen()->grabWindow(s.section->winId()).toImage();
    };
    PaintRecorder painted(s.list().viewport());
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Step> steps{
        {"a memory figure", [&] { rows[4].sample.residentBytes = uint64_t(700) << 20; }},
        {"a bar grows", [&] { rows[6].cpuPercent = 27.25; }},
        {"a bar shrinks to almost nothing", [&] { rows[7].cpuPercent = 0.04; }},
        {"a narrow bar widens", [&] { rows[7].cpuPercent = 2.5; }},
        {"the busiest line, the scale of every bar", [&] { rows[0].cpuPercent = 55; }},
        {"the selected line's figures", [&] {
             rows[2].cpuPercent = 28.5;
             rows[2].sample.threads = 9;
         }},
        {"two lines trade places", [&] { std::swap(rows[10].cpuPercent, rows[11].cpuPercent); }},
        {"a process starts between two lines", [&] {
             ProcessRow r = makeRow(300, "newcomer", 25.5);
             r.sample.startTime = Date::fromTimeIntervalSince1970(1'600'000'000);
             rows.push_back(r);
         }},
        {"a process near the top ends", [&] { rows.erase(rows.begin() + 3); }},
        {"a line from the bottom climbs to the top", [&] { rows[20].cpuPercent = 29.5; }},
        {"a busy line drops down the list", [&] { rows[1].cpuPercent = 12.25; }},
        {"lines come, go and change places at once", [&] {
             rows.erase(rows.begin() + 12);
             ProcessRow r = makeRow(301, "another", 22.75);
             r.sample.startTime = Date::fromTimeIntervalSince1970(1'600'000'000);
             rows.push_back(r);
             std::swap(rows[5].cpuPercent, rows[15].cpuPercent);
             rows[8].cpuPercent = 1;
         }},
        {"nothing but the trends", [] {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        painted.region = {};
        s.apply(rows);
        const QImage partly = onScreen();
        EXPECT_NE(painted.region, QRegion(s.list().viewport()->rect())) << "a tick paints parts only";
        s.list().viewport()->repaint();
        EXPECT_EQ(onScreen(), partly);
    }
}

// A line is signed again only when what it reads or its frame changed: a
// tick signs the lines whose figures moved, the paint that follows keeps
// those signatures, and a whole repaint makes none; what it leaves on screen
// is what a whole repaint shows.
TEST(ProcessListSection, ATickSignsOnlyTheLinesWhoseReadingsChanged)
{
    SectionRig s;
    std::vector<ProcessRow> rows = longRunningWorkersWithoutTrend(s, 40);
    s.apply(rows);
    QApplication::processEvents();
    ProcessListView& list = s.list();
    ASSERT_GT(list.lineRect(39).top(), list.viewport()->rect().bottom()) << "more lines than fit";
    const auto onScreenImage = [&] {
        QApplication::processEvents();
        return s.section->screen()->grabWindow(s.section->winId()).toImage();
    };
    PaintRecorder painted(list.viewport());

    uint64_t before = list.signaturesMade();
    rows[3].sample.residentBytes = uint64_t(900) << 20;
    s.apply(rows);
    QApplication::processEvents();
    EXPECT_FALSE(painted.region.isEmpty());
    EXPECT_EQ(list.signaturesMade() - before, 1u) << "the line whose memory changed";

    // The selection moves after the tick's comparison, before its paint.
    before = list.signaturesMade();
    rows[4].sample.residentBytes = uint64_t(800) << 20;
    s.apply(rows);
    s.navigation.setSelection(rows[6].sample.pid);
    const QImage partly = onScreenImage();
    EXPECT_EQ(list.signaturesMade() - before, 2u) << "the changed line, then the newly selected one";

    before = list.signaturesMade();
    list.viewport()->repaint();
    EXPECT_EQ(list.signaturesMade() - before, 0u) << "a whole repaint of lines that read alike";
    EXPECT_EQ(onScreenImage(), partly);

    painted.region = {};
    before = list.signaturesMade();
    s.apply(rows);
    QApplication::processEvents();
    EXPECT_TRUE(painted.region.isEmpty()) << "the same figures";
    EXPECT_EQ(list.signaturesMade() - before, 0u);

    // A process off screen ends: no line on screen changes, and the ended
    // group lists it.
    before = list.signaturesMade();
    const int32_t gone = rows.back().sample.pid;
    rows.pop_back();
    s.apply(rows);
    const QImage afterEnd = onScreenImage();
    EXPECT_EQ(list.signaturesMade() - before, 0u);
    const auto ended = list.listedEnded();
    EXPECT_TRUE(std::ranges::any_of(ended, [&](const EndedProcess* e) { return e->pid == gone; }));
    list.viewport()->repaint();
    EXPECT_EQ(onScreenImage(), afterEnd) << "what a whole repaint shows";
}

// Each reading a line shows changes once, in turn: the tick after it, the
// list shows the change, as a whole repaint would.
TEST(ALineShowsEachChangeOfWhatItReads, AtTheTick)
{
    SectionRig s;
    ProcessColumnLayout layout = ProcessColumnLayout::defaultLayout();
    layout.setVisible(ProcessColumnID::trend, false);
    layout.setVisible(ProcessColumnID::threads, true);
    layout.setVisible(ProcessColumnID::started, true);
    s.columns.setLayout(layout);
    std::vector<ProcessRow> rows;
    for (int32_t i = 0; i < 30; ++i) {
        ProcessRow r = makeRow(100 + i, "worker" + std::to_string(i), 30.0 - i);
        r.sample.startTime = Date::fromTimeIntervalSince1970(1'600'000'000);
        r.ioRates = ProcessIORates{};
        r.energyImpact = 1;
        rows.push_back(r);
    }
    s.apply(rows);
    QApplication::processEvents();
    for (ProcessColumnID column : {ProcessColumnID::threads, ProcessColumnID::started, ProcessColumnID::diskRead,
                                   ProcessColumnID::diskWrite, ProcessColumnID::energy, ProcessColumnID::user})
        ASSERT_TRUE(std::ranges::count(s.list().shownColumns(), column)) << rawValue(column);
    const auto onScreen = [&] {
        QApplication::processEvents();
        return s.section->screen()->grabWindow(s.section->winId()).toImage();
    };
    ProcessRow& line = rows[3];  // stays fourth: its CPU stays between its neighbours'
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"CPU", [&] { line.cpuPercent = 27.4; }},
        {"memory", [&] { line.sample.residentBytes = uint64_t(3) << 30; }},
        {"threads", [&] { line.sample.threads = 41; }},
        {"disk read", [&] { line.ioRates->diskReadBytesPerSec = 5 << 20; }},
        {"disk write", [&] { line.ioRates->diskWriteBytesPerSec = 7 << 10; }},
        {"energy", [&] { line.energyImpact = 12.5; }},
        {"user", [&] { line.sample.userName = "daemon"; }},
        {"name", [&] { line.sample.name = "renamed"; }},
        {"another user's process", [&] { line.sample.uid = 0; }},
        {"access denied", [&] { line.sample.accessDenied = true; }},
        // The pid now names another process, which shows as itself.
        {"the pid reused by a later process", [&] { line.sample.startTime = Date::fromTimeIntervalSince1970(1'650'000'000); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const QImage was = onScreen();
        change.apply();
        s.apply(rows);
        const QImage now = onScreen();
        EXPECT_NE(now, was) << "the change shows";
        s.list().viewport()->repaint();
        EXPECT_EQ(onScreen(), now) << "as a whole repaint shows it";
    }
}

// A new frame (another width, theme or density) signs each line on screen
// afresh, and what it shows is what a whole repaint shows.
TEST(ProcessListSection, ANewFrameSignsEachLineOnScreenAfresh)
{
    SectionRig s;
    std::vector<ProcessRow> rows = longRunningWorkersWithoutTrend(s, 40);
    s.apply(rows);
    QApplication::processEvents();
    ProcessListView& list = s.list();
    const auto linesOnScreen = [&] {
        uint64_t count = 0;
        for (int i = 0; i < 40; ++i)
            if (list.lineRect(i).top() <= list.viewport()->rect().bottom()) ++count;
        return count;
    };
    const auto onScreen = [&] {
        QApplication::processEvents();
        return s.section->screen()->grabWindow(s.section->winId()).toImage();
    };
    struct Frame {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Frame> frames{
        {"wider", [&] { s.section->resize(1100, 600); }},
        {"dark", [&] { test::setEnvironment(s.section.get(), true); }},
        {"light", [&] { test::setEnvironment(s.section.get(), false); }},
        {"compact", [&] { (void)s.settings.setString(HUDAppearance::Keys::density, "compact"); }},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        uint64_t before = list.signaturesMade();
        s.apply(rows);
        QApplication::processEvents();
        ASSERT_EQ(list.signaturesMade() - before, 0u) << "the same figures in the same frame";
        before = list.signaturesMade();
        frame.apply();
        QApplication::processEvents();
        s.apply(rows);
        const QImage shown = onScreen();
        const uint64_t lines = linesOnScreen();
        ASSERT_GT(lines, 5u);
        EXPECT_EQ(list.signaturesMade() - before, lines) << "once each, in the new frame";
        list.viewport()->repaint();
        EXPECT_EQ(onScreen(), shown);
    }
}

// Whether an image shows more than one colour within `area`.
bool showsInk(const QImage& image, const QRect& area)
{
    const QImage part = image.copy(area);
    for (int y = 0; y < part.height(); ++y)
        for (int x = 0; x < part.width(); ++x)
            if (part.pixel(x, y) != part.pixel(0, 0)) return true;
    return false;
}

// The ended group lies below the lines: right below a short list, and at the
// foot of a long one once scrolled there, as a whole repaint shows it.
TEST(ProcessListSection, TheEndedGroupShowsBelowTheLines)
{
    for (const int32_t count : {3, 40}) {
        SCOPED_TRACE(count);
        SectionRig s;
        std::vector<ProcessRow> rows = longRunningWorkersWithoutTrend(s, count);
        s.apply(rows);
        QApplication::processEvents();
        ProcessListView& list = s.list();
        rows.pop_back();
        s.apply(rows);
        QApplication::processEvents();
        ASSERT_EQ(list.listedEnded().size(), 1u);
        list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
        QApplication::processEvents();
        s.apply(rows);
        QApplication::processEvents();
        const QRect header = list.endedHeaderRect().toAlignedRect();
        ASSERT_TRUE(list.viewport()->rect().contains(header));
        const auto onScreen = [&] {
            QApplication::processEvents();
            return s.section->screen()->grabWindow(s.section->winId()).toImage();
        };
        const QImage shown = onScreen();
        EXPECT_TRUE(showsInk(shown, header.translated(list.viewport()->mapTo(s.section.get(), QPoint()))))
            << "the group's header";
        list.viewport()->repaint();
        EXPECT_EQ(onScreen(), shown);
    }
}

// The per-process network readings (a walk of the kernel's socket table)
// are taken at every tick only while lines on screen show them: a network
// column, or the order of a network sort.
TEST(ProcessListSection, NetworkRatesAreReadOnlyWhileTheLinesShowThem)
{
    SectionRig s;
    s.rig.monitor->setSurface("main", true);
    const auto networkDue = [&] {
        s.rig.monitor->tick(true);
        return s.rig.source->requests.back().networkDue;
    };
    (void)networkDue();  // the history's own reading, once a minute at most
    EXPECT_FALSE(networkDue()) << "the standard columns show no network figures";

    ProcessColumnLayout layout = ProcessColumnLayout::defaultLayout();
    layout.setVisible(ProcessColumnID::networkIn, true);
    layout.move(ProcessColumnID::networkIn, ProcessColumnID::pid);
    s.columns.setLayout(layout);
    ASSERT_TRUE(std::ranges::count(s.list().shownColumns(), ProcessColumnID::networkIn));
    EXPECT_TRUE(networkDue());
    s.section->hide();
    EXPECT_FALSE(networkDue()) << "off screen";
    s.section->show();
    EXPECT_TRUE(networkDue());

    s.columns.setLayout(ProcessColumnLayout::defaultLayout());
    EXPECT_FALSE(networkDue());
    s.section->setSort(ProcessSortKey::networkOut, false);
    EXPECT_TRUE(networkDue()) << "sorted by what is sent";
}

TEST(ProcessListSection, FilterModesAndKeyboard)
{
    SectionRig s;
    s.apply(threeRows());
    s.section->setSearchText("bra");
    EXPECT_EQ(s.shownPIDs(), std::vector<int32_t>{11});
    s.section->setSearchText("cpu>10");
    EXPECT_EQ(s.shownPIDs(), (std::vector<int32_t>{11, 12}));
    EXPECT_FALSE(s.section->wordsBar().isHidden());
    s.section->setSearchText("");

    s.section->setViewMode(ProcessViewMode::tree);
    EXPECT_EQ(s.shownPIDs(), std::vector<int32_t>{10}) << "children hidden until expanded";
    s.section->show();
    s.list().setFocus();
    QTest::keyClick(&s.list(), Qt::Key_Down);
    EXPECT_EQ(s.navigation.selection(), 10);
    QTest::keyClick(&s.list(), Qt::Key_Right);
    EXPECT_EQ(s.shownPIDs(), (std::vector<int32_t>{10, 11, 12}));
    QTest::keyClick(&s.list(), Qt::Key_Up);
    EXPECT_EQ(s.navigation.selection(), 10) << "up on the first row stays";
    QTest::keyClick(&s.list(), Qt::Key_Left);
    EXPECT_EQ(s.shownPIDs(), std::vector<int32_t>{10});
    s.section->setSearchText("charlie");
    EXPECT_EQ(s.shownPIDs(), (std::vector<int32_t>{10, 12})) << "a query expands the ancestors";
    s.section->setSearchText("");
    EXPECT_EQ(s.shownPIDs(), std::vector<int32_t>{10}) << "the user's own expansion is back";
    bool opened = false;
    s.list().onOpenInspector = [&] { opened = true; };
    QTest::keyClick(&s.list(), Qt::Key_Return);
    EXPECT_TRUE(opened);
    EXPECT_EQ(s.settings.stringValue("zentrol.viewMode"), "tree");
}

TEST(ProcessListSection, EndedRecentlyCountsWhatPassesTheFilter)
{
    SectionRig s;
    auto rows = threeRows();
    rows.push_back(makeRow(20, "keeper", 1));
    s.apply(rows);
    s.apply({makeRow(20, "keeper", 1)});
    ASSERT_EQ(s.rig.monitor->insights().ended().size(), 3u);
    EXPECT_EQ(s.list().endedAccessibleLabel(), "Ended recently, 3 processes");
    s.list().setEndedFilterMaker([]() -> std::function<bool(const ProcessRow&)> {
        return [](const ProcessRow& row) { return row.sample.name != "bravo"; };
    });
    EXPECT_EQ(s.list().endedAccessibleLabel(), "Ended recently, 2 processes");
    EXPECT_FALSE(s.list().endedExpanded());
    s.section->show();
    QTest::mouseClick(s.list().viewport(), Qt::LeftButton, {}, s.list().endedHeaderRect().center().toPoint());
    EXPECT_TRUE(s.list().endedExpanded());
    EXPECT_TRUE(s.settings.boolValue("zentrol.list.endedExpanded"));
    QTest::mouseDClick(s.list().viewport(), Qt::LeftButton, {}, s.list().endedRowRect(0).center().toPoint());
    EXPECT_TRUE(s.navigation.showInspector());
}

// The section's own search sorts the ended processes as it sorts the lines,
// and a tick in which processes end leaves the list long enough to scroll
// to them, whether or not the section is on screen to take the tick's lines.
TEST(ProcessListSection, TheSearchFiltersTheEndedGroupAndATickMakesRoomForWhatEnded)
{
    for (const bool onScreen : {true, false}) {
        SCOPED_TRACE(onScreen ? "on screen" : "off screen");
        SectionRig s;
        if (!onScreen) s.section->hide();
        s.list().setEndedExpanded(true);
        std::vector<ProcessRow> rows{makeRow(20, "keeper", 1)};
        for (int32_t i = 0; i < 30; ++i) rows.push_back(makeRow(100 + i, i < 10 ? "bravo" : "delta", 2));
        s.apply(rows);
        const int before = s.list().verticalScrollBar()->maximum();
        s.apply({makeRow(20, "keeper", 1)});
        ASSERT_EQ(s.rig.monitor->insights().ended().size(), 30u);
        const int length = static_cast<int>(std::ceil(s.list().contentHeight()));
        EXPECT_EQ(s.list().verticalScrollBar()->maximum(), std::max(0, length - s.list().viewport()->height()))
            << "the ended rows lie below the lines";
        EXPECT_GT(s.list().verticalScrollBar()->maximum(), before);
        EXPECT_EQ(s.list().endedAccessibleLabel(), "Ended recently, 30 processes");
        s.section->setSearchText("bravo");
        EXPECT_EQ(s.list().endedAccessibleLabel(), "Ended recently, 10 processes");
        s.section->setSearchText("");
        EXPECT_EQ(s.list().endedAccessibleLabel(), "Ended recently, 30 processes");
    }
}

// What each part of an ended row says when pointed at, and what assistive
// technology reads of the group: its count, whether it is open, each row.
TEST(ProcessListSection, EndedRowsExplainTheirFiguresAndTheGroupReadsOutItsState)
{
    SectionRig s;
    s.apply(threeRows());
    s.apply({});
    s.section->show();
    ProcessListView& list = s.list();
    auto children = paintedAccessibleChildren(&list);
    ASSERT_EQ(children.size(), 1u) << "collapsed: the header alone";
    EXPECT_EQ(children[0]->text(QAccessible::Name), "Ended recently, 3 processes");
    EXPECT_EQ(children[0]->text(QAccessible::Value), "Collapsed");
    EXPECT_EQ(children[0]->role(), QAccessible::Button);
    children[0]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(list.endedExpanded());
    children = paintedAccessibleChildren(&list);
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0]->text(QAccessible::Value), "Expanded");
    const EndedProcess& first = *list.listedEnded()[0];
    EXPECT_TRUE(children[1]->text(QAccessible::Name).startsWith(QString::fromStdString(first.name) + ", ended at "))
        << children[1]->text(QAccessible::Name).toStdString();

    const QRectF row = list.endedRowRect(0);
    const ProcessListView::EndedRowLayout layout = ProcessListView::endedRowLayout(row);
    struct Case {
        const char* part;
        QRectF rect;
        QString help;
    };
    const Case cases[] = {{"name", layout.name, QString::fromStdString(*first.path)},
                          {"lifetime", layout.lifetime, ""},
                          {"peak memory", layout.peakMemory, "Peak memory while Zentrol watched it"},
                          {"last CPU", layout.lastCPU, "Last CPU reading"},
                          {"end time", layout.endTime, "Gone by this sample"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        const QPoint at = c.rect.center().toPoint();
        QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
        EXPECT_EQ(ProcessListView::endedHelp(first, row, at), c.help);
        if (c.help.isEmpty()) continue;
        QApplication::sendEvent(list.viewport(), &help);
        EXPECT_TRUE(QToolTip::text().contains(c.help.toHtmlEscaped())) << QToolTip::text().toStdString();
    }
    QToolTip::hideText();
}

// The list scrolls a new selection to its middle: a spring that the kit's
// clock moves, or at once with reduced motion; a list built for a selection
// (a window opened to reveal a process) shows it as soon as it is laid out.
TEST(ProcessListSection, ASelectionIsScrolledToTheMiddleOfTheList)
{
    SectionRig s;
    std::vector<ProcessRow> rows;
    for (int i = 0; i < 300; ++i) rows.push_back(makeRow(100 + i, "p" + std::to_string(i), 300.0 - i));
    s.apply(rows);
    s.section->show();
    ProcessListView& list = s.list();
    const auto centreOf = [](ProcessListView& l, int32_t pid) {
        const auto lines = l.visibleLines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].node->id() == pid) return l.lineRect(static_cast<int>(i)).center().y() - l.viewport()->height() / 2.0;
        return 1e9;
    };
    test::setEnvironment(&list, false, false, true);
    s.navigation.setSelection(250);
    EXPECT_NEAR(centreOf(list, 250), 0, 1) << "reduced motion: at once";
    s.navigation.setSelection(252);
    EXPECT_NEAR(centreOf(list, 252), 0, 1) << "a line already on screen is centred too";

    test::setEnvironment(&list, false, false, false);
    s.navigation.setSelection(150);
    EXPECT_GT(std::abs(centreOf(list, 150)), 100) << "a spring, not a jump";
    test::advanceClock(3);
    EXPECT_NEAR(centreOf(list, 150), 0, 1);

    s.navigation.setSelection(101);
    test::advanceClock(3);
    EXPECT_EQ(list.verticalScrollBar()->value(), 0) << "as far as the content reaches";

    s.navigation.setSelection(280);
    ProcessesSection revealed(s.context, nullptr, &s.columns);
    revealed.resize(1000, 600);
    revealed.show();
    test::advanceClock(3);
    EXPECT_NEAR(centreOf(revealed.list(), 280), 0, 1);
}

// While the energy guard is engaged the trends stand at the moment it
// engaged; once it lets go they show what was taken meanwhile.
TEST(ProcessListSection, TrendsStandStillWhileTheEnergyGuardIsEngaged)
{
    SectionRig s;
    for (int i = 0; i < 3; ++i) s.apply(threeRows());
    bool lowPower = false;
    EnergyGuard guard({[&] { return lowPower; }, [] { return ThermalLevel::nominal; }, [&] { return s.rig.clock.now(); }});
    guard.start(*s.rig.monitor);
    s.list().setEnergyGuard(&guard);
    const auto trend = [&] {
        for (const ProcessNode& node : s.list().nodes())
            if (node.id() == 10) return s.list().cpuHistory(node);
        return std::vector<double>{};
    };
    const size_t before = trend().size();
    ASSERT_GE(before, 2u);
    lowPower = true;
    guard.recompute();
    ASSERT_TRUE(guard.engagedSince());
    s.rig.clock.advance(1);
    s.apply(threeRows());
    s.apply(threeRows());
    EXPECT_EQ(s.rig.monitor->processHistory().points(10).size(), before + 2) << "sampling goes on";
    EXPECT_EQ(trend().size(), before) << "the trend stands still";
    lowPower = false;
    guard.recompute();
    EXPECT_EQ(trend().size(), before + 2);
}

// The background step reads a process's kind once, an executable's header
// once, and leaves out what it can't read; apps take their main process's kind.
TEST(ProcessKindProvider, ReadsEachProcessAndExecutableOnceAndNamesAppsByTheirMainProcess)
{
    std::vector<std::string> headersRead;
    std::vector<int32_t> processesRead;
    const ProcessKindProvider::Readers readers{
        [&](const std::string& path) {
            headersRead.push_back(path);
            if (path == "/usr/bin/emulated") return std::vector<MachOArch>{MachOArch::arm64};
            if (path == "/usr/bin/fat") return std::vector<MachOArch>{MachOArch::x86_64, MachOArch::arm64};
            if (path == "/usr/bin/tool") return std::vector<MachOArch>{MachOArch::x86_64};
            return std::vector<MachOArch>{};
        },
        [&](int32_t pid, const std::vector<MachOArch>& architectures) -> std::optional<ProcessKind> {
            processesRead.push_back(pid);
            if (pid == 66) return std::nullopt;  // ended meanwhile
            return ProcessKind::forHost(MachOArch::x86_64, architectures);
        }};
    using P = std::pair<int32_t, std::optional<std::string>>;
    const std::vector<P> processes{{0, "/sbin/init"},    {-3, "/usr/bin/tool"},     {10, "/usr/bin/tool"},
                                   {11, "/usr/bin/tool"}, {12, std::nullopt},        {13, "/usr/bin/emulated"},
                                   {14, "/usr/bin/fat"},  {15, "/no/such/program"}, {66, "/usr/bin/tool"}};
    auto first = ProcessKindProvider::computeKinds(processes, {}, {}, readers);
    EXPECT_EQ(headersRead, (std::vector<std::string>{"/usr/bin/tool", "/usr/bin/emulated", "/usr/bin/fat", "/no/such/program"}));
    EXPECT_EQ(processesRead, (std::vector<int32_t>{10, 11, 12, 13, 14, 15, 66})) << "no pid 0 or below";
    const auto kinds = ProcessKindProvider::published(first.cache, {{-1, 10}, {-2, 99}});
    struct Case {
        int32_t pid;
        std::optional<ProcessKind> kind;
    };
    const Case cases[] = {{10, ProcessKind{true, false, false}}, {12, ProcessKind{true, false, false}},
                          {13, ProcessKind{true, false, false}}, {14, ProcessKind{true, false, true}},
                          {15, ProcessKind{true, false, false}}, {66, std::nullopt},
                          {0, std::nullopt},                     {-1, ProcessKind{true, false, false}},
                          {-2, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pid);
        const auto it = kinds.find(c.pid);
        EXPECT_EQ(it == kinds.end() ? std::nullopt : std::optional<ProcessKind>(it->second), c.kind);
    }

    // The next pass: known processes are not read again; a pid taken by
    // another program is, from its own header.
    headersRead.clear();
    processesRead.clear();
    const std::vector<P> next{{10, "/usr/bin/tool"}, {11, "/usr/bin/emulated"}, {66, "/usr/bin/tool"}};
    const auto second = ProcessKindProvider::computeKinds(next, first.cache, first.architectures, readers);
    EXPECT_TRUE(headersRead.empty()) << "every header is known";
    EXPECT_EQ(processesRead, (std::vector<int32_t>{11, 66}));
    EXPECT_EQ(second.cache.size(), 2u) << "ended processes are dropped";
}

TEST(ProcessListActions, ContextMenuActsOnARealChildThroughItsIdentity)
{
    // The child is this user's, as the live re-check reads it: the monitor
    // runs as the test's own user, not the rig's usual one.
    SectionRig s(::getuid());
    test::ChildProcess child({"sleep", "300"});
    ASSERT_TRUE(child.started());
    ProcessRow row = makeRow(child.pid(), "sleep", 0, 1, ::getuid());
    row.sample.startTime = *ProcessStartTime::shared().of(child.pid());
    s.apply({row, makeRow(10, "alpha", 1)});
    std::vector<QString> asked;
    SignalConfirmation& confirmation = s.list().confirmation();
    // The user reads the question and confirms it.
    auto confirm = [&] {
        ASSERT_TRUE(confirmation.dialog());
        asked.push_back(confirmation.dialog()->title());
        confirmation.confirm();
        EXPECT_FALSE(confirmation.errorMessage()) << confirmation.errorMessage().value_or("");
    };
    auto menuItem = [&](const QString& text) -> QAction* {
        ProcessNode node(*s.rig.monitor->row(child.pid()));
        auto* menu = s.list().makeContextMenu(node, s.section.get());
        for (QAction* a : menu->actions()) {
            if (a->text() == text) return a;
        }
        return nullptr;
    };
    QAction* suspend = menuItem("Suspend…");
    ASSERT_TRUE(suspend);
    suspend->trigger();
    confirm();
    EXPECT_TRUE(test::waitFor(child, [&] { return test::processState(child.pid()) == 'T'; }));
    QAction* resume = menuItem("Resume");
    ASSERT_TRUE(resume) << "a suspended process offers Resume";
    resume->trigger();
    confirm();
    EXPECT_TRUE(test::waitFor(child, [&] { return test::processState(child.pid()) == 'S'; }));
    menuItem("Copy PID")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::number(child.pid()));
    menuItem("Quit…")->trigger();
    confirm();
    EXPECT_EQ(child.endingSignal(), SIGTERM);
    EXPECT_EQ(asked, (std::vector<QString>{"Suspend “sleep”?", "Resume “sleep”?", "Quit “sleep”?"}));
}

TEST(ProcessListActions, ARowWithoutAStartTimeIsRefusedAndNothingIsSent)
{
    SectionRig s;
    test::ChildProcess child({"sleep", "300"});
    ASSERT_TRUE(child.started());
    ProcessRow row = makeRow(child.pid(), "sleep", 0);
    row.sample.startTime.reset();
    s.apply({row});
    SignalConfirmation& confirmation = s.list().confirmation();
    s.list().requestAction(PendingSignal::Kind::forceQuit, ProcessNode(row));
    ASSERT_TRUE(confirmation.pending());
    EXPECT_FALSE(confirmation.pending()->startTime) << "never read live in place of the row's";
    confirmation.confirm();
    EXPECT_EQ(confirmation.errorMessage(), "The process has exited.");
    ASSERT_TRUE(confirmation.errorAlert()) << "the refusal stays on screen until dismissed";
    confirmation.errorAlert()->press(0);
    EXPECT_FALSE(confirmation.errorMessage());
    EXPECT_FALSE(child.exited());
}

TEST(ProcessListActions, AQuitForAProcessThatWasReplacedIsRefused)
{
    SectionRig s;
    test::ChildProcess child({"sleep", "300"});
    ASSERT_TRUE(child.started());
    ProcessRow row = makeRow(child.pid(), "sleep", 0);
    row.sample.startTime = Date::fromTimeIntervalSince1970(1'000);  // another process's start
    s.apply({row});
    SignalConfirmation& confirmation = s.list().confirmation();
    s.list().requestAction(PendingSignal::Kind::forceQuit, ProcessNode(row));
    confirmation.confirm();
    EXPECT_EQ(confirmation.errorMessage(), "The process has exited, and its PID now belongs to another process.");
    EXPECT_FALSE(child.exited());
}

TEST(FloatingPaletteTests, PlacementKeepsAMinimumSizeAndSitsBelowTheTop)
{
    const QRect screen(0, 0, 1600, 1000);
    EXPECT_EQ(FloatingPalette::placement(QSize(300, 80), screen), QRect(520, 220, 560, 120));
    EXPECT_EQ(FloatingPalette::placement(QSize(700, 500), screen), QRect(450, 220, 700, 500));
}

TEST(FloatingPaletteTests, HandsANewSelectionToTheMainWindowAndNothingElse)
{
    MonitorRig rig;
    ZentrolNavigation main;
    AppWindows windows;
    int opened = 0;
    windows.registerScene(AppWindows::mainID, [&] {
        ++opened;
        auto* w = new QWidget;
        w->setObjectName(AppWindows::mainID);
        return w;
    });
    FloatingPalette palette;
    palette.setModels(rig.monitor.get(), &main, &windows);
    std::string query;
    palette.setContentFactory([&](const std::string& q, ZentrolNavigation&, QWidget* parent) {
        query = q;
        return new QLineEdit(parent);
    });

    palette.show("cpu>10");
    ASSERT_TRUE(palette.isOpen());
    EXPECT_EQ(query, "cpu>10");
    EXPECT_TRUE(rig.monitor->visibleSurfaces().contains(FloatingPalette::surfaceName));
    palette.panelNavigation()->setShowPalette(false);  // dismissed without choosing
    EXPECT_FALSE(palette.isOpen());
    EXPECT_EQ(opened, 0) << "the main window is left alone";
    EXPECT_FALSE(rig.monitor->visibleSurfaces().contains(FloatingPalette::surfaceName));

    palette.show("");
    palette.panelNavigation()->setSelection(42);
    palette.panelNavigation()->setShowPalette(false);
    EXPECT_EQ(main.section(), ZentrolSection::processes);
    EXPECT_EQ(main.selection(), 42);
    EXPECT_TRUE(main.showInspector());
    EXPECT_EQ(opened, 1);

    main.setShowInspector(false);
    palette.show("");
    palette.toggle();  // the shortcut again closes without hand-off
    EXPECT_FALSE(palette.isOpen());
    EXPECT_FALSE(main.showInspector());
}

TEST(ProcessSearch, SuggestionsWaitForASpaceAndAppendTheWord)
{
    EXPECT_TRUE(ProcessSearchSupport::suggestions("abc").empty());
    EXPECT_EQ(ProcessSearchSupport::suggestions("abc ").size(), 15u);
    EXPECT_EQ(ProcessSearchSupport::suggestions("").size(), 15u);
    MonitorRig rig;
    QLineEdit field;
    ProcessSearchSupport support(field, *rig.monitor);
    field.setText("abc ");
    support.choose("is:intel");
    EXPECT_EQ(field.text(), "abc is:intel");
    field.setText("   ");
    support.choose("is:intel");
    EXPECT_EQ(field.text(), "is:intel");
    EXPECT_TRUE(FilterFactsProvider::shared().isRunning()) << "is:intel needs gathered facts";
    field.setText("cpu>10");
    EXPECT_FALSE(FilterFactsProvider::shared().isRunning()) << "cpu>10 needs none";
}

// The search field and a palette each ask for the facts their words need;
// gathering lasts while either still asks.
TEST(ProcessSearch, FactsAreGatheredWhileTheFieldOrAPaletteNeedsThem)
{
    MonitorRig rig;
    FilterFactsProvider& provider = FilterFactsProvider::shared();
    QLineEdit field;
    ProcessSearchSupport support(field, *rig.monitor);
    int palette = 0;
    field.setText("is:intel");
    provider.run(ProcessFilterQuery("port:3000").needs(), *rig.monitor, &palette);
    field.setText("");
    EXPECT_TRUE(provider.isRunning()) << "the palette still shows a port word";
    field.setText("is:intel");
    provider.run({}, *rig.monitor, &palette);
    EXPECT_TRUE(provider.isRunning()) << "the field still shows is:intel";
    field.setText("");
    EXPECT_FALSE(provider.isRunning());
}

// While the energy guard is engaged (here: the machine runs hot) the rows'
// sparklines stand still at the moment it engaged; when it lets go they show
// every point again, those taken meanwhile too.
TEST(ProcessList, SparklinesStandStillWhileTheEnergyGuardIsEngaged)
{
    SectionRig rig;
    // The guard dates its engagement by the real clock: the samples follow it.
    const Date start = SystemClock::shared().now();
    rig.rig.clock.setWall(start.addingTimeInterval(-10));
    EnergyGuard& guard = EnergyGuard::shared();
    guard.start(*rig.rig.monitor);
    const auto apply = [&](ThermalLevel thermal) {
        MonitorSnapshot s = rig.rig.snapshot(0.2, threeRows());
        s.includesProcesses = true;
        s.system.thermal = thermal;
        rig.rig.monitor->apply(s);
        rig.rig.clock.advance(2);
    };
    const auto bravo = [&] {
        for (const auto& line : rig.list().visibleLines())
            if (line.node->id() == 11) return rig.list().cpuHistory(*line.node).size();
        return size_t{0};
    };
    apply(ThermalLevel::nominal);
    apply(ThermalLevel::nominal);
    EXPECT_EQ(bravo(), 2u);
    apply(ThermalLevel::serious);
    ASSERT_TRUE(guard.engagedSince());
    const size_t frozen = bravo();
    rig.rig.clock.setWall(start.addingTimeInterval(60));
    apply(ThermalLevel::serious);
    apply(ThermalLevel::serious);
    EXPECT_EQ(bravo(), frozen) << "no new points while engaged";
    apply(ThermalLevel::nominal);
    EXPECT_FALSE(guard.engagedSince());
    EXPECT_EQ(bravo(), frozen + 3) << "all of them again once it lets go";
}

}  // namespace
}  // namespace zentrol
