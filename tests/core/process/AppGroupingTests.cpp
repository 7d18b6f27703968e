#include <gtest/gtest.h>

#include "core/process/AppGrouping.h"
#include "tests/support/ProcessRows.h"

namespace zentrol {
namespace {

using test::processRow;

TEST(AppGrouping, BundlesMainRowsHelpersAndServices)
{
    const auto result = AppGrouping::groups({
        processRow(500, "Foo", "/Applications/Foo.app/Contents/MacOS/Foo"),
        processRow(400, "Foo", "/Applications/Foo.app/Contents/MacOS/Foo"),
        processRow(600, "Foo Helper", "/Applications/Foo.app/Contents/Frameworks/Foo Helper.app/Contents/MacOS/Foo Helper"),
        processRow(700, "tool", "/Applications/Foo.app/Contents/MacOS/bin/tool"),
        processRow(800, "Y", "/System/Library/Frameworks/X.framework/XPCServices/Y.xpc/Contents/MacOS/Y", 500),
        processRow(900, "foo Helper (Renderer)", std::nullopt),
        processRow(1000, "Bar Helper", "/Applications/Bar.APP/Contents/Helpers/Bar Helper"),
        processRow(1, "launchd", "/sbin/launchd"),
        processRow(2, "x", "/Volumes/Data/.app/x"),
        processRow(3, "y", "Foo.app/x"),
    });
    ASSERT_EQ(result.groups.size(), 2u);
    const auto& foo = result.groups[1];
    EXPECT_EQ(result.groups[0].bundlePath, "/Applications/Bar.APP");
    EXPECT_EQ(result.groups[0].name, "Bar");
    EXPECT_EQ(result.groups[0].mainPID, std::nullopt);
    EXPECT_EQ(foo.bundlePath, "/Applications/Foo.app");
    EXPECT_EQ(foo.mainPID, 400);
    EXPECT_EQ(foo.members.size(), 6u);
    EXPECT_LT(foo.id, 0);
    EXPECT_EQ(result.ungrouped.size(), 3u);
    EXPECT_EQ(AppGrouping::groupID(""), -18652613);
    EXPECT_EQ(AppGrouping::helperBaseName("Foo Helper (Plugin)"), "Foo");
    EXPECT_EQ(AppGrouping::helperBaseName("Helper (GPU)"), std::nullopt);
    EXPECT_TRUE(AppGrouping::groups({}).groups.empty());
}

}  // namespace
}  // namespace zentrol
