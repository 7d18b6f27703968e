#include <gtest/gtest.h>

#include <limits>

#include "core/process/ProcessColumnLayout.h"

namespace zentrol {
namespace {

using C = ProcessColumnID;
using Layout = ProcessColumnLayout;

TEST(ProcessColumns, TextsAndGeometry)
{
    EXPECT_EQ(EnumCases<C>::all.size(), 15u);
    EXPECT_EQ(shortTitle(C::networkIn), "↓ Net");
    EXPECT_EQ(title(C::wakeups), "Idle Wake-ups");
    EXPECT_EQ(spokenName(C::path), "Executable path");
    EXPECT_EQ(help(C::cpu, CPUScale::perMac), "CPU percent of the whole Mac (all cores = 100)");
    EXPECT_EQ(help(C::cpu, CPUScale::perCore), "CPU percent of one core (can exceed 100 on multi-core Macs)");
    EXPECT_EQ(help(C::energy, CPUScale::perCore), "Estimated energy impact: CPU % plus a charge per wakeup. Not Apple's Energy Impact.");
    EXPECT_EQ(defaultWidth(C::path), 200);
    EXPECT_EQ(maximumWidth(C::path), 640);
    EXPECT_EQ(minimumWidth(C::trend), 40);
    EXPECT_EQ(sortKey(C::started), ProcessSortKey::started);
    EXPECT_FALSE(sortKey(C::trend));
    for (C id : EnumCases<C>::all) EXPECT_EQ(isLeadingAligned(id), id == C::kind || id == C::path) << rawValue(id);
    EXPECT_EQ(fromRawValue<C>("diskRead"), C::diskRead);
    EXPECT_FALSE(fromRawValue<C>("name"));
    EXPECT_EQ(Layout::defaultsKey, "zentrol.list.columns");
}

TEST(ProcessColumns, RowValues)
{
    ProcessRow row;
    EXPECT_FALSE(row.wakeupsPerSecond());
    EXPECT_EQ(row.wakeupsSortValue(), -1);
    EXPECT_EQ(row.startSortValue(), std::numeric_limits<double>::lowest());
    EXPECT_FALSE(row.age(Date::fromTimeIntervalSince1970(10)));
    row.ioRates = ProcessIORates{0, 0, 2.5, 1};
    row.sample.startTime = Date::fromTimeIntervalSince1970(100);
    EXPECT_EQ(row.wakeupsPerSecond(), 3.5);
    EXPECT_EQ(row.age(Date::fromTimeIntervalSince1970(160)), 60.0);
    EXPECT_EQ(row.age(Date::fromTimeIntervalSince1970(90)), 0.0) << "a clock behind the start gives 0";
}

TEST(ProcessColumnLayout, DecodingRepairsStoredData)
{
    const auto layout = Layout::decoded(
        R"({"columns":["cpu","nope","cpu","pid"],"widths":{"flat":{"pid":30.4,"path":700,"memory":78,"cpu":61.5,"bogus":90},"tree":{"cpu":62}}})");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->columns(), (std::vector<C>{C::cpu, C::pid}));
    EXPECT_EQ(layout->widths(), (Layout::Widths{{"flat", {{C::pid, 44}, {C::path, 640}}}}));
    EXPECT_EQ(layout->width(C::memory, "flat"), 78);
    EXPECT_EQ(layout->width(C::pid, "apps"), 56);
}

TEST(ProcessColumnLayout, DecodingFailures)
{
    EXPECT_FALSE(Layout::decoded(std::nullopt));
    EXPECT_FALSE(Layout::decoded("not json"));
    EXPECT_FALSE(Layout::decoded(R"({"widths":{}})"));
    EXPECT_FALSE(Layout::decoded(R"({"columns":[1]})"));
    EXPECT_FALSE(Layout::decoded(R"({"columns":[],"widths":{"flat":{"pid":"wide"}}})"));
    EXPECT_FALSE(Layout::decoded(R"([])"));
    const auto columnsOnly = Layout::decoded(R"({"columns":["trend"]})");
    ASSERT_TRUE(columnsOnly);
    EXPECT_TRUE(columnsOnly->widths().empty());
}

TEST(ProcessColumnLayout, EncodingRoundTrips)
{
    Layout layout({C::pid, C::path}, {{"flat", {{C::pid, 56}}}});
    EXPECT_EQ(layout.encodedData(), R"({"columns":["pid","path"]})") << "defaults only: no widths key";
    layout.setWidth(300.2, C::path, "tree");
    EXPECT_EQ(layout.encodedData(), R"({"columns":["pid","path"],"widths":{"tree":{"path":300}}})");
    EXPECT_EQ(Layout::decoded(*layout.encodedData()), layout);
}

TEST(ProcessColumnLayout, SettingWidths)
{
    Layout layout = Layout::defaultLayout();
    layout.setWidth(std::numeric_limits<double>::quiet_NaN(), C::pid, "flat");
    EXPECT_TRUE(layout.isDefault());
    layout.setWidth(100, C::pid, "flat");
    EXPECT_EQ(layout.width(C::pid, "flat"), 100);
    EXPECT_FALSE(layout.isDefault());
    layout.setWidth(56.4, C::pid, "flat");
    EXPECT_TRUE(layout.widths().empty()) << "back to the default removes the mode";
}

TEST(ProcessColumnLayout, ShowingAndHiding)
{
    Layout layout = Layout::defaultLayout();
    layout.setVisible(C::threads, true);
    EXPECT_EQ(layout.columns(), (std::vector<C>{C::pid, C::cpu, C::memory, C::threads, C::diskRead, C::diskWrite, C::energy, C::user, C::trend}));
    layout.toggle(C::threads);
    EXPECT_TRUE(layout.isDefault());

    Layout small({C::pid, C::trend});
    small.setVisible(C::path, true);
    EXPECT_EQ(small.columns(), (std::vector<C>{C::pid, C::path, C::trend}));
    Layout other({C::cpu, C::pid});
    other.setVisible(C::trend, true);
    EXPECT_EQ(other.columns(), (std::vector<C>{C::cpu, C::pid, C::trend}));
    other.setVisible(C::trend, true);
    EXPECT_EQ(other.columns().size(), 3u);
}

TEST(ProcessColumnLayout, Reordering)
{
    Layout layout({C::pid, C::cpu, C::memory, C::user});
    EXPECT_FALSE(layout.canMove(C::cpu, -5));
    layout.move(C::cpu, int64_t{-5});
    EXPECT_EQ(layout.columns(), (std::vector<C>{C::cpu, C::pid, C::memory, C::user}));
    EXPECT_TRUE(layout.canMove(C::cpu, 3));
    EXPECT_FALSE(layout.canMove(C::path, 0));
    EXPECT_FALSE(layout.canMove(C::cpu, std::numeric_limits<int64_t>::min()));
    layout.move(C::cpu, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(layout.columns(), (std::vector<C>{C::pid, C::memory, C::user, C::cpu}));
    layout.move(C::cpu, C::memory);
    EXPECT_EQ(layout.columns(), (std::vector<C>{C::pid, C::cpu, C::memory, C::user}));
    layout.move(C::user, C::path);  // target hidden: nothing happens
    layout.moveToEnd(C::pid);
    EXPECT_EQ(layout.columns(), (std::vector<C>{C::cpu, C::memory, C::user, C::pid}));
    layout.reset();
    EXPECT_TRUE(layout.isDefault());
    EXPECT_FALSE(Layout({C::cpu, C::pid, C::memory, C::diskRead, C::diskWrite, C::energy, C::user, C::trend}).isDefault());
}

TEST(ProcessColumnLayout, VisibleColumns)
{
    const Layout& layout = Layout::defaultLayout();
    for (double available : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(layout.visibleColumns("flat", available, 0), layout.columns()) << available;
    EXPECT_TRUE(layout.visibleColumns("flat", 100, 140).empty());
    EXPECT_EQ(layout.visibleColumns("flat", 300, 0), (std::vector<C>{C::pid, C::cpu, C::memory, C::diskRead}));
    EXPECT_EQ(layout.totalWidth("flat"), 56 + 62 + 78 + 78 + 78 + 58 + 82 + 64);
    EXPECT_TRUE(layout.fits("flat", 556 + 140, 140));
    EXPECT_FALSE(layout.fits("flat", 555 + 140, 140));
}

}  // namespace
}  // namespace zentrol
