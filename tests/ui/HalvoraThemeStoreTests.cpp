#include "halvora/HalvoraThemeStore.h"

#include <QWidget>

#include <gtest/gtest.h>

#include "core/common/SettingsKeys.h"
#include "halvora/HalvoraEnvironment.h"
#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {
namespace {

using Scheme = HalvoraColorScheme;

InMemorySettingsStore settingsWith(std::optional<std::string> theme, std::optional<std::string> appearance)
{
    PlistValue::Dictionary values;
    if (theme) values.emplace(std::string(SettingsKeys::halvoraTheme), PlistValue::string(*theme));
    if (appearance) values.emplace(std::string(SettingsKeys::halvoraAppearance), PlistValue::string(*appearance));
    return InMemorySettingsStore(std::move(values));
}

class HalvoraThemeStoreTest : public ::testing::Test {
protected:
    void TearDown() override { HalvoraEnvironment::setApplicationScheme(std::nullopt); }
};

TEST_F(HalvoraThemeStoreTest, ReadsBothSettingsAndPicksTheAppearance)
{
    struct Case {
        std::optional<std::string> theme;
        std::optional<std::string> appearance;
        std::string id;
        HalvoraAppearanceMode mode;
        std::optional<Scheme> scheme;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "system", HalvoraAppearanceMode::system, std::nullopt},
        {"nord", "light", "nord", HalvoraAppearanceMode::light, Scheme::dark},
        {"paper", "dark", "paper", HalvoraAppearanceMode::dark, Scheme::light},
        {"graphite", "dark", "graphite", HalvoraAppearanceMode::dark, Scheme::dark},
        {"graphite", "system", "graphite", HalvoraAppearanceMode::system, std::nullopt},
        {"graphite", "Dark", "graphite", HalvoraAppearanceMode::system, std::nullopt},
    };
    for (const auto& c : cases) {
        auto settings = settingsWith(c.theme, c.appearance);
        HalvoraThemeStore store(settings);
        EXPECT_EQ(store.themeID(), c.id);
        EXPECT_EQ(store.mode(), c.mode);
        EXPECT_EQ(store.appearanceName(), c.scheme) << c.id;
    }
}

TEST_F(HalvoraThemeStoreTest, CreationRegistersTheThemeWithoutTouchingTheApp)
{
    auto settings = settingsWith("midnight", "light");
    HalvoraThemeStore store(settings);
    EXPECT_EQ(HalvoraThemeStore::registeredTheme().id(), "midnight");
    EXPECT_EQ(HalvoraEnvironment::applicationScheme(), std::nullopt);
    store.apply();
    EXPECT_EQ(HalvoraEnvironment::applicationScheme(), Scheme::dark);
    EXPECT_TRUE(HalvoraEnvironment::process().isDark());
}

TEST_F(HalvoraThemeStoreTest, WritesOnlyChangesAndKeepsUnknownIdentifiers)
{
    auto settings = settingsWith("graphite", std::nullopt);
    HalvoraThemeStore store(settings);
    int writes = 0;
    settings.addObserver([&](const std::string&) { ++writes; });
    int themeSignals = 0;
    QObject::connect(&store, &HalvoraThemeStore::themeIDChanged, [&] { ++themeSignals; });

    store.setThemeID("graphite");
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(themeSignals, 0);

    store.setThemeID("sepia");
    EXPECT_EQ(settings.stringValue(SettingsKeys::halvoraTheme), "sepia");
    EXPECT_EQ(store.currentTheme().id(), "system");
    EXPECT_EQ(HalvoraThemeStore::registeredTheme().id(), "system");
    EXPECT_EQ(themeSignals, 1);

    store.setMode(HalvoraAppearanceMode::dark);
    EXPECT_EQ(settings.stringValue(SettingsKeys::halvoraAppearance), "dark");
    EXPECT_EQ(writes, 2);
}

}  // namespace
}  // namespace zentrol
