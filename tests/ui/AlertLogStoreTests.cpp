#include "Zentrol/Alerts/AlertLogStore.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "core/common/AtomicFile.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

bool alertLogStorePumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i) {
        QSignalSpy never(QCoreApplication::instance(), &QObject::destroyed);
        never.wait(10);
    }
    return done();
}

AlertFiring alertLogStoreFiring(const char* app)
{
    AlertFiring f;
    f.kind = AlertKind::cpu;
    f.pid = 321;
    f.name = app;
    f.app = app;
    f.value = 150;
    f.sustainedSeconds = 120;
    return f;
}

std::string readAll(const std::string& path)
{
    auto contents = AtomicFile::read(path);
    return contents ? contents->bytes : std::string();
}

TEST(AlertLogStore, LoadsRepairsCountsAndAppends)
{
    test::TempDir folder;
    const auto path = folder.file("Zentrol/alerts.jsonl");
    ManualClock clock{Date::fromTimeIntervalSince1970(1'750'000'000)};
    const Date now = clock.now();
    InMemorySettingsStore settings;
    auto kept = AlertLogEntry::fromFiring(alertLogStoreFiring("Mail"), now.addingTimeInterval(-3600));
    auto seen = AlertLogEntry::fromFiring(alertLogStoreFiring("Seen"), now.addingTimeInterval(-7200));
    auto old = AlertLogEntry::fromFiring(alertLogStoreFiring("Old"), now.addingTimeInterval(-91 * 86400.0));
    auto ahead = AlertLogEntry::fromFiring(alertLogStoreFiring("Ahead"), now.addingTimeInterval(2 * 86400.0));
    std::string torn = *AlertLog::encodeLine(kept);
    torn.resize(30);
    ASSERT_TRUE(AtomicFile::createDirectories(folder.file("Zentrol")));
    ASSERT_TRUE(AtomicFile::write(path, *AlertLog::encodeLine(old) + *AlertLog::encodeLine(seen) +
                                            *AlertLog::encodeLine(kept) + *AlertLog::encodeLine(ahead) + torn));
    // Seen up to exactly the second entry: it is not counted, the later one is.
    settings.setDouble(AlertLogStore::seenUntilKey, seen.date.timeIntervalSince1970());

    AlertLogStore store(settings, path, clock);
    // An alert fired before the file was read is kept after its lines.
    auto early = alertLogStoreFiring("Early");
    store.append(early, now);
    ASSERT_TRUE(alertLogStorePumpUntil([&] { return store.isLoaded(); }));
    store.waitForFileWork();
    ASSERT_EQ(store.entries().size(), 3u);
    EXPECT_EQ(store.entries()[0], seen);
    EXPECT_EQ(store.entries()[1], kept);
    EXPECT_EQ(store.entries()[2].app, "Early");
    EXPECT_EQ(store.unseenCount(), 2);
    const std::string bytes = readAll(path);
    EXPECT_EQ(bytes, *AlertLog::encodeLine(seen) + *AlertLog::encodeLine(kept) + *AlertLog::encodeLine(store.entries()[2]));

    store.markSeen();
    EXPECT_EQ(store.unseenCount(), 0);
    EXPECT_EQ(settings.doubleValue(AlertLogStore::seenUntilKey), now.timeIntervalSince1970());
    settings.setDouble(AlertLogStore::seenUntilKey, 5);
    store.markSeen();  // nothing unseen: the marker stays
    EXPECT_EQ(settings.doubleValue(AlertLogStore::seenUntilKey), 5);

    store.clear();
    store.waitForFileWork();
    EXPECT_TRUE(store.entries().empty());
    EXPECT_FALSE(AtomicFile::read(path).hasValue());
    store.append(alertLogStoreFiring("Again"), now);
    store.waitForFileWork();
    EXPECT_EQ(store.unseenCount(), 1);
    EXPECT_EQ(AlertLog::decodeLines(readAll(path)).size(), 1u);
}

TEST(AlertLogStore, ExportTextAndName)
{
    ManualClock clock;
    InMemorySettingsStore settings;
    AlertLogStore store(settings, std::nullopt, clock);
    EXPECT_EQ(store.csvText(), "\xEF\xBB\xBF" + AlertLog::csv({}));
    EXPECT_EQ(AlertLogStore::suggestedFileName(Date::fromTimeIntervalSince1970(1'717'423'509), "UTC"),
              "Zentrol Alerts 2024-06-03 at 14.05.09.csv");
}

}  // namespace
}  // namespace zentrol
