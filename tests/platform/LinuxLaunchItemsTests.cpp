#include <gtest/gtest.h>

#include "core/process/LaunchItemMatcher.h"
#include "platform/linux/LaunchItemProfile.h"
#include "platform/linux/LinuxLaunchItems.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

using F = LaunchItemFormat;

std::optional<LaunchItem> linuxLaunchItemsFixture(F format, const std::string& relative,
                                  LaunchItemDomain domain = LaunchItemDomain::userAgents)
{
    const std::string path = test::fixturePath("launchitems/" + relative);
    return LaunchItemProfile::parse(format, test::readFile(path), path, domain);
}

TEST(LinuxLaunchItems, ServiceUnit)
{
    const auto sync = linuxLaunchItemsFixture(F::systemdUnit, "systemd/demo-sync.service");
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->label, "demo-sync.service");
    EXPECT_EQ(sync->program, "/usr/local/bin/demo-sync");
    EXPECT_EQ(sync->arguments,
              (std::vector<std::string>{"/usr/local/bin/demo-sync", "--root=/srv/my files", "--label=a b", "--tab=\t",
                                        "100%"}));
    EXPECT_TRUE(sync->keepAlive);
    EXPECT_TRUE(sync->runAtLoad);
    EXPECT_FALSE(sync->disabledInPlist);
    EXPECT_TRUE(sync->isEnabled());
}

TEST(LinuxLaunchItems, MaskedAndOneshotUnits)
{
    const auto masked = linuxLaunchItemsFixture(F::systemdUnit, "systemd/masked.service");
    ASSERT_TRUE(masked);
    EXPECT_TRUE(masked->disabledInPlist);
    EXPECT_FALSE(masked->program);

    const auto oneshot = linuxLaunchItemsFixture(F::systemdUnit, "systemd/oneshot.service", LaunchItemDomain::systemDaemons);
    ASSERT_TRUE(oneshot);
    EXPECT_EQ(oneshot->program, "/usr/libexec/demo/runner") << "the first command after the reset";
    EXPECT_EQ(oneshot->arguments, (std::vector<std::string>{"demo-runner", "--once"})) << "@ names argv[0]";
    EXPECT_FALSE(oneshot->keepAlive);
    EXPECT_FALSE(oneshot->runAtLoad);

    const auto noExec = linuxLaunchItemsFixture(F::systemdUnit, "systemd/no-exec.service");
    ASSERT_TRUE(noExec);
    EXPECT_FALSE(noExec->program);
    EXPECT_TRUE(noExec->arguments.empty());
}

TEST(LinuxLaunchItems, AutostartEntries)
{
    const auto zentrol = linuxLaunchItemsFixture(F::desktopEntry, "autostart/com.halvora.zentrol.desktop");
    ASSERT_TRUE(zentrol);
    EXPECT_EQ(zentrol->label, "com.halvora.zentrol");
    EXPECT_EQ(zentrol->program, "/opt/Zentrol.app/Contents/MacOS/Zentrol");
    EXPECT_EQ(zentrol->arguments, (std::vector<std::string>{"/opt/Zentrol.app/Contents/MacOS/Zentrol", "--background",
                                                            "--title=100% \"calm\""}));
    EXPECT_TRUE(zentrol->runAtLoad);
    EXPECT_TRUE(zentrol->isEnabled());
    // The app's own entry is found by its bundle identifier.
    EXPECT_EQ(LaunchItemMatcher::item(std::nullopt, "com.halvora.zentrol", {*zentrol})->label, "com.halvora.zentrol");

    EXPECT_TRUE(linuxLaunchItemsFixture(F::desktopEntry, "autostart/hidden.desktop")->disabledInPlist);
    EXPECT_EQ(linuxLaunchItemsFixture(F::desktopEntry, "autostart/hidden.desktop")->arguments, std::vector<std::string>{"hidden-tool"});
    EXPECT_TRUE(linuxLaunchItemsFixture(F::desktopEntry, "autostart/gnome-off.desktop")->disabledInPlist);
    EXPECT_FALSE(linuxLaunchItemsFixture(F::desktopEntry, "autostart/link.desktop")) << "only applications start";
}

TEST(LinuxLaunchItems, FilesOfAnotherKindAreSkipped)
{
    EXPECT_FALSE(LaunchItemProfile::parse(F::systemdUnit, "[Service]\nExecStart=/bin/x\n", "/etc/systemd/user/x.timer",
                                          LaunchItemDomain::globalAgents));
    EXPECT_FALSE(LaunchItemProfile::parse(F::desktopEntry, "", "/etc/xdg/autostart/x.desktop",
                                          LaunchItemDomain::globalAgents))
        << "no [Desktop Entry] group";
    EXPECT_TRUE(linuxLaunchItemsFixture(F::propertyList, "launchd/org.demo.sync.plist"));
}

TEST(LinuxLaunchItems, WordSplitting)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(LinuxLaunchItems::splitUnitCommand(R"(/bin/sh -c "echo \"hi\"; exit 0" '\x41')"),
              (V{"/bin/sh", "-c", "echo \"hi\"; exit 0", "A"}));
    EXPECT_EQ(LinuxLaunchItems::splitUnitCommand("  a\\sb  "), (V{"a b"}));
    EXPECT_EQ(LinuxLaunchItems::splitUnitCommand("x \"\""), (V{"x", ""}));
    EXPECT_EQ(LinuxLaunchItems::splitDesktopExec("app %F --x=%u \"%%d\" ''"), (V{"app", "--x=", "%d", "''"}));
}

TEST(LaunchItemProfile, FoldersOfEachDomain)
{
    const auto mac = LaunchItemProfile::macOSProfile();
    EXPECT_EQ(mac.folders(LaunchItemDomain::userAgents, "/Users/ann"),
              (std::vector<LaunchItemFolder>{{"/Users/ann/Library/LaunchAgents", F::propertyList}}));
    const auto here = LaunchItemProfile::linuxProfile();
    EXPECT_EQ(here.folders(LaunchItemDomain::userAgents, "/home/ann"),
              (std::vector<LaunchItemFolder>{{"/home/ann/.config/systemd/user", F::systemdUnit},
                                             {"/home/ann/.config/autostart", F::desktopEntry}}));
    EXPECT_EQ(here.folders(LaunchItemDomain::userAgents, "/home/ann", "/cfg").back().path, "/cfg/autostart");
    EXPECT_EQ(here.folders(LaunchItemDomain::globalDaemons, "/home/ann"),
              (std::vector<LaunchItemFolder>{{"/etc/systemd/system", F::systemdUnit}}));
    EXPECT_EQ(here.folders(LaunchItemDomain::systemDaemons, "/home/ann").front().path, "/usr/lib/systemd/system");
    EXPECT_EQ(LaunchItemProfile::fileSuffix(F::desktopEntry), ".desktop");
}

}  // namespace
}  // namespace zentrol
