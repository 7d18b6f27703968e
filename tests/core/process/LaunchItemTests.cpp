#include <gtest/gtest.h>

#include "core/process/LaunchItem.h"
#include "core/process/LaunchItemMatcher.h"
#include "core/process/LaunchctlDisabled.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

std::optional<LaunchItem> fixture(const std::string& name, LaunchItemDomain domain = LaunchItemDomain::userAgents)
{
    const std::string path = test::fixturePath("launchitems/launchd/" + name);
    return LaunchItem::parse(test::readFile(path), "/Users/ann/Library/LaunchAgents/" + name, domain);
}

LaunchItem item(std::string label, std::optional<std::string> program,
                LaunchItemDomain domain = LaunchItemDomain::globalAgents)
{
    LaunchItem i;
    i.label = std::move(label);
    i.plistPath = "/Library/LaunchAgents/" + i.label + ".plist";
    i.domain = domain;
    i.program = std::move(program);
    return i;
}

TEST(LaunchItemDomain, FoldersAndTitles)
{
    EXPECT_EQ(directory(LaunchItemDomain::userAgents, "/Users/ann"), "/Users/ann/Library/LaunchAgents");
    EXPECT_EQ(directory(LaunchItemDomain::systemDaemons, "/Users/ann"), "/System/Library/LaunchDaemons");
    EXPECT_EQ(title(LaunchItemDomain::systemAgents), "Apple Agents");
    EXPECT_TRUE(isDaemon(LaunchItemDomain::globalDaemons));
    EXPECT_FALSE(isDaemon(LaunchItemDomain::globalAgents));
    EXPECT_EQ(defaultLaunchItemDomains.size(), 3u);
    EXPECT_EQ(fromRawValue<LaunchItemDomain>("systemDaemons"), LaunchItemDomain::systemDaemons);
}

TEST(LaunchItem, XmlPropertyListWithoutLabel)
{
    const auto sync = fixture("org.demo.sync.plist");
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->label, "org.demo.sync");
    EXPECT_EQ(sync->arguments, (std::vector<std::string>{"/usr/local/bin/demo-sync", "--watch"}));
    EXPECT_EQ(sync->program, "/usr/local/bin/demo-sync");
    EXPECT_EQ(sync->programName(), "demo-sync");
    EXPECT_TRUE(sync->keepAlive) << "a dictionary of conditions";
    EXPECT_EQ(sync->associatedBundleIDs, (std::vector<std::string>{"org.demo.app"}));
    EXPECT_TRUE(sync->runAtLoad);
    EXPECT_TRUE(sync->disabledInPlist);
    EXPECT_FALSE(sync->disabledOverride);
    EXPECT_FALSE(sync->isEnabled());
    EXPECT_EQ(sync->plistPath, "/Users/ann/Library/LaunchAgents/org.demo.sync.plist");
}

TEST(LaunchItem, BinaryPropertyList)
{
    const auto helper = fixture("com.demo.helper.plist", LaunchItemDomain::globalDaemons);
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->label, "com.demo.helper");
    EXPECT_EQ(helper->domain, LaunchItemDomain::globalDaemons);
    EXPECT_EQ(helper->program, "Contents/MacOS/Helper") << "BundleProgram when nothing else names one";
    EXPECT_TRUE(helper->arguments.empty());
    EXPECT_FALSE(helper->keepAlive) << "a text is no Boolean";
    EXPECT_FALSE(helper->runAtLoad) << "an integer is no Boolean";
    EXPECT_EQ(helper->associatedBundleIDs, (std::vector<std::string>{"com.demo.app", "com.demo.app.beta"}));
    EXPECT_TRUE(helper->isEnabled());
}

TEST(LaunchItem, FilesThatGiveNoItem)
{
    EXPECT_FALSE(fixture("empty-label.plist"));
    EXPECT_FALSE(fixture("top-level-array.plist"));
    EXPECT_FALSE(fixture("garbage.plist"));
    EXPECT_FALSE(LaunchItem::parse(PlistValue::Dictionary{}, "", LaunchItemDomain::userAgents));
    EXPECT_EQ(LaunchItem::parse(PlistValue::Dictionary{}, "/x/.plist", LaunchItemDomain::userAgents)->label, ".plist")
        << "a leading dot is no extension";
}

TEST(LaunchItem, OverrideDecidesWhetherEnabled)
{
    auto i = item("a", "/bin/a");
    i.disabledInPlist = true;
    i.disabledOverride = false;
    EXPECT_TRUE(i.isEnabled());
    i.disabledOverride.reset();
    EXPECT_FALSE(i.isEnabled());
    i.disabledInPlist = false;
    i.disabledOverride = true;
    EXPECT_FALSE(i.isEnabled());
}

TEST(LaunchctlDisabled, ParsesOverrideLines)
{
    const auto overrides = LaunchctlDisabled::parse(test::readFile(test::fixturePath("launchitems/print-disabled.txt")));
    const std::map<std::string, bool> expected{{"com.apple.ScreenReaderUIServer", true},
                                               {"org.demo.sync", false},
                                               {"com.demo.helper", true},
                                               {"com.demo.later", true}};
    EXPECT_EQ(overrides, expected);
    EXPECT_EQ(LaunchctlDisabled::parse("\"\" => disabled\r\n"), (std::map<std::string, bool>{{"", true}}));
    EXPECT_TRUE(LaunchctlDisabled::parse("\" => disabled").empty());
}

TEST(LaunchItemMatcher, SearchIgnoresCaseAndDiacritics)
{
    auto sync = item("org.demo.sync", "/usr/local/bin/demo-sync");
    auto cafe = item("com.cafe.agent", std::nullopt);
    auto bundle = item("x.y", std::nullopt);
    bundle.associatedBundleIDs = {"org.Bundled.App"};
    const std::vector<LaunchItem> items{sync, cafe, bundle};
    EXPECT_EQ(LaunchItemMatcher::filter(items, "  SYNC "), std::vector<LaunchItem>{sync});
    EXPECT_EQ(LaunchItemMatcher::filter(items, "caf\u00e9"), std::vector<LaunchItem>{cafe});
    EXPECT_EQ(LaunchItemMatcher::filter(items, "bundled"), std::vector<LaunchItem>{bundle});
    EXPECT_EQ(LaunchItemMatcher::filter(items, "\t"), items);
    EXPECT_EQ(LaunchItemMatcher::filter(items, "LaunchAgents/com.cafe"), std::vector<LaunchItem>{cafe});
    EXPECT_TRUE(LaunchItemMatcher::filter(items, "nothing").empty());
}

TEST(LaunchItemMatcher, FindsTheItemThatStartsAProcess)
{
    const auto global = item("global.foo", "/Applications/Foo.app/Contents/MacOS/../MacOS/Foo");
    const auto user = item("user.foo", "/Applications/Foo.app/Contents/MacOS/Foo", LaunchItemDomain::userAgents);
    const auto bare = item("bare.node", "node", LaunchItemDomain::userAgents);
    const auto full = item("full.node", "/usr/local/bin/node", LaunchItemDomain::systemAgents);
    const auto app = item("org.demo.app", std::nullopt);
    const auto tilde = item("tilde", "~/bin/tool");

    const auto found = [](std::optional<std::string> path, std::optional<std::string> bundle,
                          const std::vector<LaunchItem>& items) {
        const auto match = LaunchItemMatcher::item(path, bundle, items, "/Users/ann");
        return match ? match->label : std::string("none");
    };
    EXPECT_EQ(found("/Applications/Foo.app/Contents/MacOS/Foo", std::nullopt, {global}), "global.foo");
    EXPECT_EQ(found("/Applications/Foo.app/Contents/MacOS/Foo", std::nullopt, {global, user}), "user.foo");
    EXPECT_EQ(found("/usr/local/bin/node", std::nullopt, {bare, full}), "full.node");
    EXPECT_EQ(found("/opt/bin/node", std::nullopt, {bare, full}), "bare.node");
    EXPECT_EQ(found("/opt/bin/nodejs", std::nullopt, {bare}), "none");
    EXPECT_EQ(found(std::nullopt, "org.demo.app", {global, app}), "org.demo.app");
    EXPECT_EQ(found(std::nullopt, "", {app}), "none");
    EXPECT_EQ(found("/Users/ann/bin/tool", std::nullopt, {tilde}), "tilde");
}

}  // namespace
}  // namespace zentrol
