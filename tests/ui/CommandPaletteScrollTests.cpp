// The command palette with more results than its list shows: the keys and
// the pointer move one highlight, the list scrolls to keep it in view with
// the kit's thin bar, and Return acts only on a highlighted row on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/MainWindow/CommandPaletteView.h"
#include "halvora/HalvoraScrollBars.h"
#include "tests/ui/MonitorFakes.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

ProcessRow paletteWorker(int32_t pid, double cpu)
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.ppid = 1;
    r.sample.name = "worker" + std::to_string(pid);
    r.sample.uid = 1000;
    r.sample.threads = 2;
    r.sample.startTime = Date::fromTimeIntervalSince1970(1'700'000'000 + pid);
    r.cpuPercent = cpu;
    return r;
}

// A palette over twenty workers, shown, with `query` typed: twelve results
// in a list ten rows tall.
struct ScrollingPalette {
    test::MonitorRig rig;
    ZentrolNavigation nav;
    std::unique_ptr<CommandPaletteView> palette;

    explicit ScrollingPalette(const QString& query)
    {
        std::vector<ProcessRow> rows;
        for (int32_t i = 0; i < 20; ++i) rows.push_back(paletteWorker(400 + i, 50.0 - i));
        MonitorSnapshot s = rig.snapshot(0.3, std::move(rows));
        s.includesProcesses = true;
        rig.monitor->apply(s);
        nav.setShowPalette(true);
        palette = std::make_unique<CommandPaletteView>(*rig.monitor, nav, [] {});
        palette->show();
        QTest::keyClicks(palette->field(), query);
        QCoreApplication::processEvents();
    }
    QWidget* list() const { return palette->scrollArea()->widget(); }
    QScrollBar* bar() const { return palette->scrollArea()->verticalScrollBar(); }
    void key(Qt::Key k) { QTest::keyClick(palette->field(), k); }
    // Where row `index` is in the list widget, mid-row.
    QPoint rowMiddle(int index) const { return list()->mapFrom(palette.get(), palette->rowRect(index).center()); }
    // The rows whose middle the list shows.
    std::vector<int> shownRows() const
    {
        std::vector<int> rows;
        for (int i = 0; i < static_cast<int>(palette->results().size()); ++i)
            if (palette->rowShown(i)) rows.push_back(i);
        return rows;
    }
    // The pid a result acts on.
    int32_t pidOf(int index) const
    {
        const PaletteAction& action = palette->results()[static_cast<size_t>(index)].action;
        if (const auto* p = std::get_if<PaletteAction::Process>(&action.value)) return p->pid;
        if (const auto* s = std::get_if<PaletteAction::Signal>(&action.value)) return s->pid;
        return 0;
    }
    // The pointer comes to rest on row `index` as the user moves it there.
    void pointAt(int index) { QTest::mouseMove(list(), rowMiddle(index)); }
    void wheel(int steps)
    {
        QWidget* viewport = palette->scrollArea()->viewport();
        const QPointF at = viewport->mapFromGlobal(QCursor::pos());
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * steps), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
    }
};

TEST(CommandPaletteScrolling, ElevenDownsKeepTheLastResultInViewAndReturnQuitsTheOneShown)
{
    ScrollingPalette p("kill worker");
    ASSERT_EQ(p.palette->results().size(), CommandPaletteView::resultLimit);
    ASSERT_LT(p.shownRows().size(), p.palette->results().size()) << "more results than rows";
    EXPECT_TRUE(p.bar()->isVisible()) << "the list scrolls";
    EXPECT_GT(p.bar()->maximum(), 0);
    EXPECT_TRUE(qobject_cast<HalvoraScrollStyle*>(p.bar()->style())) << "with the kit's thin bar";
    for (int i = 0; i < 11; ++i) {
        p.key(Qt::Key_Down);
        ASSERT_EQ(p.palette->highlighted(), i + 1);
        ASSERT_TRUE(p.palette->rowShown(i + 1)) << "after " << i + 1 << " presses the highlighted row is in view";
    }
    test::renderLooks(p.palette.get(), "command-palette-scrolled-to-the-end");
    const int32_t shown = p.pidOf(11);
    p.key(Qt::Key_Return);
    const auto& pending = p.palette->confirmation().pending();
    ASSERT_TRUE(pending) << "Return asks to quit the highlighted row";
    EXPECT_EQ(pending->pid, shown) << "the row on screen, and no other";
    p.palette->confirmation().dialog()->press(0);  // Cancel
}

TEST(CommandPaletteScrolling, ThePointerAndTheKeysMoveOneHighlight)
{
    ScrollingPalette p("cpu>1");
    ASSERT_EQ(p.palette->results().size(), CommandPaletteView::resultLimit);
    // The pointer rests on the third row: it is the one highlighted.
    p.pointAt(2);
    EXPECT_EQ(p.palette->highlighted(), 2);
    // Down moves on from where the pointer put it.
    p.key(Qt::Key_Down);
    EXPECT_EQ(p.palette->highlighted(), 3);
    // The wheel scrolls the list under the resting pointer: the row it now
    // rests on is highlighted, and it shows.
    QCursor::setPos(p.list()->mapToGlobal(p.rowMiddle(3)));
    p.wheel(2);
    ASSERT_GT(p.bar()->value(), 0) << "the wheel scrolled";
    const int under = p.palette->highlighted();
    EXPECT_GT(under, 3) << "another row came under the pointer";
    EXPECT_TRUE(p.palette->rowShown(under));
    const int32_t shown = p.pidOf(under);
    p.key(Qt::Key_Return);
    EXPECT_EQ(p.nav.selection(), shown) << "Return inspects the highlighted row, which shows";
    EXPECT_FALSE(p.nav.showPalette());
}

TEST(CommandPaletteScrolling, AHighlightScrolledAwayIsBroughtBackBeforeReturnActs)
{
    ScrollingPalette p("cpu>1");
    ASSERT_EQ(p.palette->results().size(), CommandPaletteView::resultLimit);
    ASSERT_TRUE(p.palette->rowShown(0));
    const int32_t first = p.pidOf(0);
    // The user drags the bar to the end: the first row, still highlighted, scrolls away.
    p.bar()->setValue(p.bar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_FALSE(p.palette->rowShown(0));
    p.key(Qt::Key_Return);
    EXPECT_TRUE(p.nav.showPalette()) << "nothing acted on a row off screen";
    EXPECT_FALSE(p.nav.selection());
    EXPECT_TRUE(p.palette->rowShown(0)) << "the highlighted row came back into view";
    p.key(Qt::Key_Return);
    EXPECT_EQ(p.nav.selection(), first);
}

}  // namespace
}  // namespace zentrol
