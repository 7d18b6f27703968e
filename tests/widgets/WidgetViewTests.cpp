#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "widgets/WidgetComponents.h"
#include "widgets/ZentrolWidgetView.h"

namespace zentrol::widgets {
namespace {

Date at(double seconds) { return Date::fromTimeIntervalSince1970(seconds); }

ZentrolWidgetSnapshot sixMetrics(Date generated)
{
    return ZentrolWidgetSnapshot(generated, "All calm.", 0,
                                 {{"CPU", "12%", "all cores", 0, 0.12},
                                  {"MEM", "9.1 GB", "of 16 GB", 0, 0.57},
                                  {"DISK", "120 GB", "free", 0, 0.4},
                                  {"TEMP", "Nominal", "thermal", 0, std::nullopt},
                                  {"GPU", "3%", "busy", 0, 0.03},
                                  {"NET", "1 KB/s", "in", 0, std::nullopt}},
                                 {{"a", 1}}, {0.1, 0.2});
}

TEST(ZentrolWidgetView, TagsLinkToTheirTiles)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CPU", "cpu"}, {"MEM", "memory"}, {"DISK", "disk"}, {"NET", "network"},
        {"GPU", "gpu"}, {"TEMP", "thermal"}, {"cpu", "thermal"}, {"", "thermal"}};
    for (const auto& [tag, tile] : cases) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(ZentrolWidgetView::tile(tag), tile);
    }
}

TEST(ZentrolWidgetView, AppPercentagesHaveOneDecimalAndAPoint)
{
    EXPECT_EQ(ZentrolWidgetView::percentText(612), "612.0%");
    EXPECT_EQ(ZentrolWidgetView::percentText(0.04), "0.0%");
    EXPECT_EQ(ZentrolWidgetView::percentText(38.25), "38.2%");
}

// Medium and large link their first four tiles; a tap anywhere else opens
// the overview; the small widget and the empty state have only the overview.
TEST(ZentrolWidgetView, TapsOpenTheTileOrTheOverview)
{
    const Date now = at(1'700'000'000);
    const SnapshotEntry entry{now, sixMetrics(now)};
    for (WidgetFamily family : {WidgetFamily::medium, WidgetFamily::large, WidgetFamily::extraLarge}) {
        SCOPED_TRACE(std::string(rawValue(family)));
        const WidgetRendering r = ZentrolWidgetView(entry, family, {}).layout();
        ASSERT_EQ(r.links.size(), 4u);
        EXPECT_EQ(r.links[0].url, "zentrol://open?section=overview&tile=cpu");
        EXPECT_EQ(r.links[3].url, "zentrol://open?section=overview&tile=thermal");
        EXPECT_EQ(r.linkAt(r.links[1].rect.center()), "zentrol://open?section=overview&tile=memory");
        EXPECT_EQ(r.linkAt({1, 1}), "zentrol://open?section=overview");
        // Tiles sit inside the content and side by side.
        const QRectF content = QRectF(QPointF(), ZentrolWidgetView::size(family)).adjusted(16, 16, -16, -16);
        for (const WidgetLinkArea& a : r.links) EXPECT_TRUE(content.contains(a.rect)) << a.url;
        EXPECT_LT(r.links[0].rect.right(), r.links[1].rect.left());
    }
    EXPECT_TRUE(ZentrolWidgetView(entry, WidgetFamily::small, {}).layout().links.empty());
    const WidgetRendering empty = ZentrolWidgetView({now, {}}, WidgetFamily::large, {}).layout();
    EXPECT_TRUE(empty.links.empty());
    EXPECT_EQ(empty.linkAt({100, 100}), "zentrol://open?section=overview");
}

TEST(CPUCurve, ShortHistoriesCoverTheRightPartAndValuesAreClamped)
{
    const qreal w = 590, h = 44;
    struct Case {
        size_t count;
        qreal firstX;
    };
    for (const Case c : {Case{2, w - w / 59}, Case{59, w / 59}, Case{60, 0}, Case{90, 0}}) {
        SCOPED_TRACE(c.count);
        const auto pts = CPUCurve::points(std::vector<double>(c.count, 0.5), w, h);
        ASSERT_EQ(pts.size(), c.count);
        EXPECT_NEAR(pts.front().x(), c.firstX, 1e-9);
        EXPECT_NEAR(pts.back().x(), w, 1e-9);
    }
    EXPECT_TRUE(CPUCurve::points({0.5}, w, h).empty());
    EXPECT_TRUE(CPUCurve::points({}, w, h).empty());

    const auto pts = CPUCurve::points({-0.2, std::numeric_limits<double>::quiet_NaN(), 1.7, 0.25}, w, h);
    EXPECT_EQ(pts[0].y(), h);
    EXPECT_EQ(pts[1].y(), h);
    EXPECT_EQ(pts[2].y(), 0);
    EXPECT_EQ(pts[3].y(), h * 0.75);
}

TEST(Meter, AnyFractionShowsAtLeastAStub)
{
    EXPECT_EQ(Meter::fillWidth(80, 0), 3);
    EXPECT_EQ(Meter::fillWidth(80, 0.001), 3);
    EXPECT_EQ(Meter::fillWidth(80, 0.5), 40);
    EXPECT_EQ(Meter::fillWidth(80, 1), 80);
}

TEST(HeaderRow, ShowsTheUpdateTimeOnlyOnceStale)
{
    const ZentrolWidgetSnapshot s = sixMetrics(at(1'700'000'000));
    EXPECT_EQ(HeaderRow({&s, s.generated + 600, {}}).labelText(), "Zentrol");
    const QString updated = HeaderRow({&s, s.generated + 600.001, {}}).labelText();
    EXPECT_TRUE(updated.startsWith("Updated ")) << updated.toStdString();
    EXPECT_EQ(updated.count(QLatin1Char(':')), 1) << "hours and minutes: " << updated.toStdString();
    EXPECT_EQ(HeaderRow({&s, s.generated + -5, {}}).labelText(), "Zentrol");
}

TEST(WidgetTheme, IncreasedContrastChangesOnlySecondaryTrackAndArea)
{
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const WidgetTheme standard{dark, false}, increased{dark, true};
        EXPECT_EQ(standard.background(), increased.background());
        EXPECT_EQ(standard.primary(), increased.primary());
        EXPECT_EQ(standard.accent(), increased.accent());
        for (int level : {0, 1, 2, 3}) EXPECT_EQ(standard.statusColor(level), increased.statusColor(level));
        EXPECT_NE(standard.secondary(), increased.secondary());
        EXPECT_EQ(standard.track().rgb(), increased.track().rgb());
        EXPECT_NEAR(standard.track().alphaF(), 0.10, 0.005);
        EXPECT_NEAR(increased.track().alphaF(), 0.22, 0.005);
        EXPECT_LT(standard.curveAreaOpacity(), increased.curveAreaOpacity());
    }
    EXPECT_EQ(WidgetTheme{}.statusColor(3), WidgetTheme{}.statusColor(0));
    EXPECT_EQ(WidgetTheme{}.statusColor(2), QColor(192, 24, 24));
    EXPECT_EQ(WidgetTheme({true, false}).statusColor(1), QColor(255, 178, 36));
}

int pixelsNear(const QImage& image, const QColor& color, int tolerance)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance)
                ++count;
        }
    return count;
}

// The stale form dims the whole layout to 60 %: no pixel keeps the full
// accent of the meters any more, while the background is untouched.
TEST(ZentrolWidgetView, StaleSnapshotsAreDrawnAtSixtyPercent)
{
    const Date generated = at(1'700'000'000);
    const WidgetTheme theme{false, false};
    const ZentrolWidgetSnapshot s = sixMetrics(generated);
    const QImage fresh = ZentrolWidgetView({generated + 600, s}, WidgetFamily::medium, theme).image(1);
    const QImage stale = ZentrolWidgetView({generated + 601, s}, WidgetFamily::medium, theme).image(1);
    EXPECT_GT(pixelsNear(fresh, theme.accent(), 4), 20);
    EXPECT_EQ(pixelsNear(stale, theme.accent(), 4), 0);
    EXPECT_GT(pixelsNear(stale, theme.background(), 0), stale.width() * stale.height() / 2);

    // The empty state has no stale form.
    const QImage empty = ZentrolWidgetView({generated + 5000, {}}, WidgetFamily::small, theme).image(1);
    EXPECT_GT(pixelsNear(empty, theme.primary(), 8), 10);
}

TEST(ZentrolWidgetView, ImagesHaveTheFamilySizeAtEveryScale)
{
    const SnapshotEntry entry{at(0), ZentrolWidgetSnapshot::preview(at(0))};
    EXPECT_EQ(ZentrolWidgetView(entry, WidgetFamily::small, {}).image(1).size(), QSize(170, 170));
    EXPECT_EQ(ZentrolWidgetView(entry, WidgetFamily::medium, {}).image(2).size(), QSize(728, 340));
    const QImage large = ZentrolWidgetView(entry, WidgetFamily::large, {}).image(2);
    EXPECT_EQ(large.size(), QSize(728, 764));
    EXPECT_EQ(large.pixelColor(0, 0).alpha(), 0) << "outside the rounded corner";
}

}  // namespace
}  // namespace zentrol::widgets
