#include <gtest/gtest.h>

#include "platform/linux/DpkgDatabase.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

TEST(DpkgDatabase, ChecksumListsGiveAbsolutePaths)
{
    const auto sums = DpkgDatabase::parseMd5sums(test::readFile(test::fixturePath("dpkg/coreutils.md5sums")));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"/bin/ls", "7987cf330ff5bb94015dfbb9eae5a99f"},
        {"/usr/share/doc/with space/read me", "0123456789abcdef0123456789abcdef"},
        {"/usr/bin/odd", "d41d8cd98f00b204e9800998ecf8427e"}};
    EXPECT_EQ(sums, expected);
    EXPECT_TRUE(DpkgDatabase::parseMd5sums("7987cf330ff5bb94015dfbb9eae5a99f  \n").empty());
}

TEST(DpkgDatabase, StatusKeepsInstalledPackagesOnly)
{
    const auto packages = DpkgDatabase::parseStatus(test::readFile(test::fixturePath("dpkg/status")));
    ASSERT_EQ(packages.size(), 2u);
    EXPECT_EQ(packages.at("coreutils"), (DpkgDatabase::Package{"coreutils", "9.1-1", true}));
    EXPECT_EQ(packages.at("demo-tools"), (DpkgDatabase::Package{"demo-tools", "2.0~beta1", false}));
    EXPECT_TRUE(DpkgDatabase::parseStatus("").empty());
}

TEST(DpkgDatabase, PackageNameFromTheListsFileName)
{
    EXPECT_EQ(DpkgDatabase::packageName("coreutils.md5sums"), "coreutils");
    EXPECT_EQ(DpkgDatabase::packageName("libc6:amd64.md5sums"), "libc6");
    for (const char* other : {"coreutils.list", ".md5sums", ":amd64.md5sums", "coreutils.md5sums.bak"})
        EXPECT_EQ(DpkgDatabase::packageName(other), std::nullopt) << other;
}

}  // namespace
}  // namespace zentrol
