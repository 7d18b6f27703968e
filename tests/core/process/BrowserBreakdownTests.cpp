#include <gtest/gtest.h>

#include "core/process/BrowserBreakdown.h"

namespace zentrol {
namespace {

using Args = std::optional<std::vector<std::string>>;
using V = std::vector<std::string>;
constexpr uint64_t MB = 1'000'000;

ProcessRow member(int32_t pid, std::optional<uint64_t> footprint, std::optional<double> cpu,
                  std::string name = "Google Chrome Helper (Renderer)")
{
    ProcessRow r;
    r.sample.pid = pid;
    r.sample.name = std::move(name);
    r.sample.footprintBytes = footprint;
    r.cpuPercent = cpu;
    return r;
}

TEST(BrowserCatalog, FamilyFromTheBundle)
{
    using B = BrowserFamily;
    EXPECT_EQ(BrowserCatalog::family("/Applications/Google Chrome.app"), B::chromium);
    EXPECT_EQ(BrowserCatalog::family("/Applications/Google Chrome Canary.app"), B::chromium);
    EXPECT_EQ(BrowserCatalog::family("/Applications/Chrome.app"), std::nullopt);
    EXPECT_EQ(BrowserCatalog::family("/Applications/Arcade.app"), std::nullopt) << "a name, not a prefix";
    EXPECT_EQ(BrowserCatalog::family("/Applications/Safari.app/"), B::safari);
    EXPECT_EQ(BrowserCatalog::family("/Applications/Firefox Nightly.app"), B::firefox);
    EXPECT_EQ(BrowserCatalog::family("/Applications/Zen.app"), B::firefox);
    EXPECT_EQ(BrowserCatalog::family("/Applications/Google Chrome"), std::nullopt);
    EXPECT_EQ(fromRawValue<BrowserFamily>("firefox"), B::firefox);
    EXPECT_EQ(fromRawValue<BrowserFamily>("Firefox"), std::nullopt);
}

TEST(BrowserCatalog, UnlistedChromiumByItsSwitches)
{
    const std::vector<V> lists{{"--type=renderer"}, {"--type=renderer"}, {"--type=gpu-process"}, {"--extension-process"}};
    EXPECT_EQ(BrowserCatalog::family("/Applications/Nova.app", lists), BrowserFamily::chromium);
    const std::vector<V> one{{"--type=renderer"}, {"--type=gpu-process"}, {"--extension-process"}};
    EXPECT_EQ(BrowserCatalog::family("/Applications/Nova.app", one), std::nullopt);
}

struct RoleCase {
    const char* label;
    BrowserFamily family;
    const char* name;
    std::optional<std::string> path;
    Args arguments;
    BrowserRole expected;
};

class BrowserRoles : public testing::TestWithParam<RoleCase> {};

TEST_P(BrowserRoles, Classifies)
{
    const auto& c = GetParam();
    EXPECT_EQ(BrowserCatalog::role(c.family, c.name, c.path, c.arguments), c.expected);
}

using R = BrowserRole;
constexpr auto chromium = BrowserFamily::chromium;
constexpr auto safari = BrowserFamily::safari;
constexpr auto firefox = BrowserFamily::firefox;

INSTANTIATE_TEST_SUITE_P(
    Members, BrowserRoles,
    testing::Values(
        RoleCase{"extension", chromium, "Helper", std::nullopt, V{"--type=renderer", "--extension-process"}, R::extensions},
        RoleCase{"renderer", chromium, "Helper", std::nullopt, V{"--type=renderer"}, R::tabs},
        RoleCase{"utility", chromium, "Helper", std::nullopt, V{"--type=utility", "--utility-sub-type=x"}, R::utility},
        RoleCase{"unknownType", chromium, "Helper", std::nullopt, V{"--type=zygote"}, R::other},
        RoleCase{"lastType", chromium, "Helper", std::nullopt, V{"--type=renderer", "--type=gpu-process"}, R::gpu},
        RoleCase{"gpuName", chromium, "Brave Browser Helper (GPU)", std::nullopt, Args{}, R::gpu},
        RoleCase{"plainName", chromium, "Google Chrome", std::nullopt, V{}, R::browser},
        RoleCase{"helperNoArgs", chromium, "x", std::string("/a/Chrome HELPER"), std::nullopt, R::utility},
        RoleCase{"helperWithArgs", chromium, "x", std::string("/a/Chrome HELPER"), V{"--flag"}, R::other},
        RoleCase{"crashpad", chromium, "x", std::string("/a/chrome_crashpad_handler"), V{"--x"}, R::utility},
        RoleCase{"webContent", safari, "x", std::string("/S/com.apple.WebKit.WebContent"), std::nullopt, R::tabs},
        RoleCase{"safari", safari, "Safari", std::nullopt, std::nullopt, R::browser},
        RoleCase{"safariPrefix", safari, "com.apple.Safari.History", std::nullopt, std::nullopt, R::utility},
        RoleCase{"safariName", safari, "SafariBookmarksSyncAgent", std::nullopt, std::nullopt, R::utility},
        RoleCase{"safariExtension", safari, "com.apple.Safari.SafariExtension", std::nullopt, std::nullopt,
                 R::extensions},
        RoleCase{"safariOther", safari, "nsurlsessiond", std::nullopt, std::nullopt, R::other},
        RoleCase{"firefox", firefox, "firefox", std::nullopt, std::nullopt, R::browser},
        RoleCase{"tab", firefox, "plugin-container", std::nullopt, V{"-isForBrowser", "tab"}, R::tabs},
        RoleCase{"rdd", firefox, "plugin-container", std::nullopt, V{"rdd"}, R::utility},
        RoleCase{"webext", firefox, "plugin-container", std::nullopt, V{"webextension-x", "tab"}, R::extensions},
        RoleCase{"noArgs", firefox, "plugin-container", std::nullopt, std::nullopt, R::other},
        RoleCase{"gpuHelper", firefox, "Firefox GPU Helper", std::nullopt, std::nullopt, R::gpu},
        RoleCase{"crashreporter", firefox, "crashreporter", std::nullopt, std::nullopt, R::utility},
        RoleCase{"firefoxOther", firefox, "updater", std::nullopt, std::nullopt, R::other}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BrowserBreakdown, SlicesSumTheirMembers)
{
    const std::vector<ProcessRow> members{member(9, 300 * MB, 1.5), member(7, 500 * MB, std::nullopt),
                                          member(8, 500 * MB, 2.0), member(3, std::nullopt, std::nullopt, "Google Chrome")};
    const auto breakdown = BrowserBreakdown::build(BrowserFamily::chromium, members, {});
    ASSERT_EQ(breakdown.slices.size(), 2u);
    const auto& tabs = breakdown.slices[0];
    EXPECT_EQ(tabs.role, BrowserRole::tabs);
    EXPECT_EQ(tabs.processCount, 3);
    EXPECT_EQ(tabs.cpuPercent, 3.5);
    EXPECT_EQ(tabs.memoryBytes, 1300 * MB);
    EXPECT_EQ(tabs.pids, (std::vector<int32_t>{7, 8, 9}));
    const auto& browser = breakdown.slices[1];
    EXPECT_EQ(browser.role, BrowserRole::browser);
    EXPECT_EQ(browser.cpuPercent, std::nullopt) << "absent, not 0";
    EXPECT_EQ(browser.memoryBytes, std::nullopt);
    EXPECT_EQ(breakdown.totalMemoryBytes(), 1300 * MB);
    EXPECT_EQ(breakdown.memoryShare(tabs), 1.0);
    EXPECT_EQ(breakdown.memoryShare(browser), 0.0);
    EXPECT_EQ(title(BrowserRole::utility), "Network & Utility");
}

TEST(BrowserBreakdown, ArgumentsDecideRolesByPid)
{
    const std::vector<ProcessRow> members{member(1, 10, 1.0, "Helper"), member(2, 20, 1.0, "Helper")};
    const auto breakdown =
        BrowserBreakdown::build(BrowserFamily::chromium, members, {{2, V{"--type=renderer", "--extension-process"}}});
    ASSERT_EQ(breakdown.slices.size(), 2u);
    EXPECT_EQ(breakdown.slices[0].role, BrowserRole::extensions);
    EXPECT_EQ(breakdown.slices[1].role, BrowserRole::utility) << "no arguments: by name";
    EXPECT_TRUE(BrowserBreakdown::build(BrowserFamily::safari, {}, {}).slices.empty());
    EXPECT_EQ(BrowserBreakdown{}.memoryShare(BrowserSlice{}), 0.0);
}

}  // namespace
}  // namespace zentrol
