#include <gtest/gtest.h>

#include <array>

#include "core/process/ProcessNaming.h"
#include "core/process/SamplingInterval.h"

namespace zentrol {
namespace {

using Profile = ProcessNaming::Profile;
const std::optional<std::string> none;

TEST(SamplingInterval, RawValuesAndTitles)
{
    EXPECT_FALSE(samplingIntervalFromRaw(1.5));
    EXPECT_FALSE(samplingIntervalFromRaw(0));
    EXPECT_EQ(samplingIntervalFromRaw(5.0), SamplingInterval::five);
    EXPECT_EQ(title(SamplingInterval::five), "5 s");
    EXPECT_EQ(title(SamplingInterval::one), "1 s");
    EXPECT_EQ(samplingIntervalFromSetting(std::nullopt), SamplingInterval::two);
    EXPECT_EQ(samplingIntervalFromSetting(3.0), SamplingInterval::two);
    EXPECT_EQ(samplingIntervalFromSetting(1.0), SamplingInterval::one);
}

TEST(ProcessNaming, VersionLike)
{
    for (const char* text : {"2.1.3", "V18.17.0", "V1.0", "1.2.3-beta.1", "3.12+local", "123456", "v22.3.0"})
        EXPECT_TRUE(ProcessNaming::isVersionLike(text)) << text;
    for (const char* text : {"12345", "1.2.", "1..2", "1.2-", "1.2b", "1.2.3+build_1", "10-4", "7zip", "node", "v", ""})
        EXPECT_FALSE(ProcessNaming::isVersionLike(text)) << text;
}

TEST(ProcessNaming, NamesFromArguments)
{
    EXPECT_EQ(ProcessNaming::nameFromArgument("/usr/local/bin/tool"), "tool");
    EXPECT_EQ(ProcessNaming::nameFromArgument("-zsh"), "zsh");
    EXPECT_FALSE(ProcessNaming::nameFromArgument("-"));
    EXPECT_FALSE(ProcessNaming::nameFromArgument("/opt/tool/2.0.1"));
    EXPECT_EQ(ProcessNaming::nameFromArgument("/usr/bin/"), "bin") << "a trailing slash is ignored";
}

TEST(ProcessNaming, BundlePaths)
{
    EXPECT_EQ(ProcessNaming::bundlePath("/Applications/Mail.app/Contents/MacOS/Mail"), "/Applications/Mail.app");
    EXPECT_EQ(ProcessNaming::bundlePath("/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator"),
              "/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app");
    EXPECT_FALSE(ProcessNaming::bundlePath("/usr/bin/top"));
    EXPECT_FALSE(ProcessNaming::bundlePath("/Applications/Mail.APP/Contents/MacOS/Mail"));
    EXPECT_EQ(ProcessNaming::nameFromPath("/Applications/Mail.app/Contents/MacOS/Mail"), "Mail");
}

TEST(ProcessNaming, NamesFromPaths)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"/Users/me/.local/share/tool/versions/2.1.3", "tool"},
        {"/Users/me/bin/1.0.0", std::nullopt},
        {"/opt/x/bin/lib/a/t/9.9.9", std::nullopt},
        {"/Users/me/.hidden/2.0.0", "hidden"},
        {"/Library/Foo/1.2.3", "Foo"},
        {"/System/1.0.0", std::nullopt},
        {"/home/me/.nvm/versions/node/v20.1.0/bin/node", "node"},
        {"/home/me/2.0", std::nullopt},
        {"/./2.0", std::nullopt},
        {"1.0.0", std::nullopt},
    };
    for (const auto& profile : {Profile::macOSProfile(), Profile::linuxProfile()})
        for (const auto& [path, name] : cases) EXPECT_EQ(ProcessNaming::nameFromPath(path, profile), name) << path;
    // root's home folder is a home folder on Linux.
    EXPECT_EQ(ProcessNaming::nameFromPath("/root/bin/1.0.0", Profile::macOSProfile()), "root");
    EXPECT_FALSE(ProcessNaming::nameFromPath("/root/bin/1.0.0", Profile::linuxProfile()));
}

TEST(ProcessNaming, DisplayNames)
{
    const auto name = [](std::optional<std::string> path, std::optional<std::string> process,
                         std::optional<std::string> shortName, std::optional<std::string> argument) {
        return ProcessNaming::displayName(none, path, process, shortName, 412, argument);
    };
    EXPECT_EQ(ProcessNaming::displayName("Preferred", "/usr/bin/top", none, none, 1, none), "Preferred");
    EXPECT_EQ(name("/usr/bin/top", "x", "y", none), "top");
    EXPECT_EQ(name("/Users/me/.local/share/tool/versions/2.1.3", none, none, "tool"), "tool");
    EXPECT_EQ(name("/Users/me/.local/share/tool/versions/2.1.3", none, none, "2.1.3"), "tool")
        << "a version-like argument gives way to the path";
    EXPECT_EQ(name("/Users/me/bin/1.0.0", "1.0.0", "worker", none), "worker");
    EXPECT_EQ(name("/Users/me/bin/1.0.0", "1.0.0", "2.0.0", none), "1.0.0") << "the file name as a last resort";
    EXPECT_EQ(name(none, none, none, none), "pid 412");
    EXPECT_EQ(name("", "2.0.0", none, "/usr/local/bin/deno"), "deno");
    EXPECT_EQ(name("", "2.0.0", none, none), "2.0.0");
    EXPECT_EQ(name("", "", "kworker/0:1", none), "kworker/0:1");
}

TEST(ProcessNaming, KernelNameFields)
{
    const std::array<char, 16> full{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'};
    EXPECT_EQ(ProcessNaming::string(full), "abcdefghijklmnop");
    const std::array<char, 8> withNul{'z', 's', 'h', '\0', 'x', 'x', 'x', 'x'};
    EXPECT_EQ(ProcessNaming::string(withNul), "zsh");
    const std::array<char, 3> invalid{'a', '\xff', 'b'};
    EXPECT_EQ(ProcessNaming::string(invalid), "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace zentrol
