#include <gtest/gtest.h>

#include "core/cli/CLIReports.h"
#include "tests/core/process/TestRows.h"

namespace zentrol {
namespace {

using test::RowBuilder;

const std::string fooMain = "/Applications/Foo.app/Contents/MacOS/Foo";
const std::string fooHelper = "/Applications/Foo.app/Contents/Frameworks/Foo Helper.app/Contents/MacOS/Foo Helper";

TEST(CLIReports, TopCandidatesListLoneProcessesThenApps)
{
    const std::vector<ProcessRow> rows{
        RowBuilder(300, "Foo").path(fooMain).cpu(10).footprint(100),
        RowBuilder(40, "python3").path("/usr/bin/python3").cpu(50),
        RowBuilder(301, "Foo Helper", 300).path(fooHelper).cpu(5).footprint(50),
        RowBuilder(302, "Foo Helper", 300).path(fooHelper).cpu(1).footprint(25),
        RowBuilder(500, "Bar").path("/Applications/Bar.app/Contents/MacOS/Bar").cpu(2),
    };
    const auto candidates = CLIReports::topCandidates(rows, AppGrouping::Profile::macOSProfile());
    ASSERT_EQ(candidates.size(), 3u);

    EXPECT_EQ(candidates[0].row.sample.pid, 40);
    EXPECT_EQ(candidates[0].pid, 40);
    EXPECT_EQ(candidates[0].processCount, 1);

    EXPECT_EQ(candidates[1].row.sample.name, "Bar") << "an app of one process is that process";
    EXPECT_EQ(candidates[1].pid, 500);
    EXPECT_EQ(candidates[1].processCount, 1);

    EXPECT_EQ(candidates[2].row.sample.name, "Foo");
    EXPECT_LT(candidates[2].row.sample.pid, 0) << "a combined row carries the group's id";
    EXPECT_EQ(candidates[2].pid, 300);
    EXPECT_EQ(candidates[2].processCount, 3);
    EXPECT_EQ(candidates[2].row.cpuPercent, 16);
    EXPECT_EQ(candidates[2].row.sample.footprintBytes, 175u);
}

TEST(CLIReports, NoRowsNoCandidates) { EXPECT_TRUE(CLIReports::topCandidates({}).empty()); }

}  // namespace
}  // namespace zentrol
