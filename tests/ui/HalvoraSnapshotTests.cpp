// Snapshot mode: the launch arguments, the name filter, and PNGs written of
// the frame's own views.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include "halvora/HalvoraAboutView.h"
#include "halvora/HalvoraSnapshot.h"
#include "halvora/HalvoraTheme.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

// Launch arguments as the settings' argument layer holds them.
class LaunchArguments {
public:
    explicit LaunchArguments(PlistValue::Dictionary values) : store_(std::move(values))
    {
        HalvoraSnapshot::useSettings(&store_);
    }
    ~LaunchArguments() { HalvoraSnapshot::useSettings(nullptr); }

private:
    InMemorySettingsStore store_;
};

PlistValue::Dictionary args(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    PlistValue::Dictionary d;
    for (const auto& [k, v] : pairs) d[k] = PlistValue::string(v);
    return d;
}

TEST(HalvoraSnapshot, OnlyFilterMatchesBaseNamesAndPrefixes)
{
    {
        const LaunchArguments launch(args({{"HalvoraSnapshotsOnly", "overview, settings*"}}));
        EXPECT_EQ(HalvoraSnapshot::onlyFilter(), (QStringList{"overview", "settings*"}));
        for (const char* name : {"overview", "overview-light", "overview-dark", "settings", "settings-general-dark"})
            EXPECT_TRUE(HalvoraSnapshot::wants(QString::fromLatin1(name))) << name;
        for (const char* name : {"overviews", "about-light", "timeline"})
            EXPECT_FALSE(HalvoraSnapshot::wants(QString::fromLatin1(name))) << name;
    }
    {
        const LaunchArguments launch(args({{"HalvoraSnapshotsOnly", "overview-dark"}}));
        EXPECT_FALSE(HalvoraSnapshot::wants(QStringLiteral("overview-dark"))) << "entries keep their suffix";
    }
    {
        const LaunchArguments launch(args({{"HalvoraSnapshotsOnly", " , ,\t,"}}));
        EXPECT_EQ(HalvoraSnapshot::onlyFilter(), QStringList());
        EXPECT_TRUE(HalvoraSnapshot::wants(QStringLiteral("anything")));
    }
    {
        const LaunchArguments launch(args({}));
        EXPECT_FALSE(HalvoraSnapshot::onlyFilter().has_value());
        EXPECT_FALSE(HalvoraSnapshot::requestedDirectory().has_value());
        EXPECT_EQ(HalvoraSnapshot::renderRequested({}), -1) << "nothing without -HalvoraSnapshots";
    }
    EXPECT_TRUE(HalvoraSnapshot::isRequested({"Zentrol", "-HalvoraSnapshots", "/tmp/x"}));
    EXPECT_FALSE(HalvoraSnapshot::isRequested({"Zentrol", "-HalvoraSnapshotsOnly", "a"}));
}

QWidget* aboutView()
{
    PlistValue::Dictionary info;
    info["CFBundleShortVersionString"] = PlistValue::string("2.3.1");
    info["CFBundleVersion"] = PlistValue::string("231");
    info["NSHumanReadableCopyright"] = PlistValue::string("Copyright © 2025 Halvora. All rights reserved.");
    return new HalvoraAboutView(QStringLiteral("Zentrol"), QStringLiteral("System monitor"), info);
}

// "-HalvoraSnapshots DIR" writes each listed view light and dark, into a
// folder made on the way; the filter leaves the others out.
TEST(HalvoraSnapshot, WritesThePNGsOfTheListedViews)
{
    test::TempDir dir;
    const QString out = QString::fromStdString(dir.path()) + QStringLiteral("/shots/new");
    const LaunchArguments launch(args({{"HalvoraSnapshots", out.toUtf8().constData()}, {"HalvoraSnapshotsOnly", "about*"}}));
    EXPECT_EQ(HalvoraSnapshot::requestedDirectory(), out);
    const std::vector<HalvoraSnapshot::View> views = {
        {QStringLiteral("about"), QSize(400, 560), QStringLiteral("About Zentrol"), aboutView},
        {QStringLiteral("other"), QSize(100, 100), std::nullopt, [] { return new QLabel(QStringLiteral("x")); }},
    };
    EXPECT_EQ(HalvoraSnapshot::renderRequested(views), 2);
    const QStringList files = QDir(out).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"about-dark.png", "about-light.png"}));
    const QImage light(QDir(out).filePath(QStringLiteral("about-light.png")));
    const QImage dark(QDir(out).filePath(QStringLiteral("about-dark.png")));
    EXPECT_EQ(light.size(), QSize(400, 560));
    // The light one is light and the dark one dark, corner to corner.
    EXPECT_GT(light.pixelColor(2, 2).lightness(), 200);
    EXPECT_LT(dark.pixelColor(2, 2).lightness(), 60);
    test::saveSnapshot(light, QStringLiteral("snapshot-about-light.png"));
    test::saveSnapshot(dark, QStringLiteral("snapshot-about-dark.png"));

    EXPECT_FALSE(HalvoraSnapshot::render(aboutView, QSize(10, 10), out + QStringLiteral("/elsewhere.png"),
                                         HalvoraColorScheme::light, std::nullopt, 0))
        << "a filtered name makes no window and no file";
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/elsewhere.png")));
}

TEST(HalvoraSnapshot, ThemedRendersBorrowTheThemeAndGiveItBack)
{
    test::TempDir dir;
    const QString out = QString::fromStdString(dir.path());
    const std::string before = HalvoraThemeStore::registeredTheme().id();
    // A theme with only a dark palette renders dark; an unknown one as "system".
    const HalvoraTheme* darkOnly = nullptr;
    for (const HalvoraTheme& t : HalvoraTheme::presets())
        if (!t.light() && t.dark()) darkOnly = &t;
    ASSERT_NE(darkOnly, nullptr);
    HalvoraSnapshot::renderThemed(aboutView, QSize(380, 540), QStringLiteral("themed"),
                                  QString::fromStdString(darkOnly->id()), out);
    const QImage themed(QDir(out).filePath(QStringLiteral("themed.png")));
    ASSERT_FALSE(themed.isNull());
    EXPECT_LT(themed.pixelColor(2, 2).lightness(), 80);
    EXPECT_EQ(HalvoraThemeStore::registeredTheme().id(), before);

    HalvoraSnapshot::renderThemed(aboutView, QSize(380, 540), QStringLiteral("unknown"), QStringLiteral("no-such"), out);
    const QImage unknown(QDir(out).filePath(QStringLiteral("unknown.png")));
    ASSERT_FALSE(unknown.isNull());
    EXPECT_GT(unknown.pixelColor(2, 2).lightness(), 200);
    test::saveSnapshot(themed, QStringLiteral("snapshot-themed-dark-only.png"));
}

}  // namespace
}  // namespace zentrol
