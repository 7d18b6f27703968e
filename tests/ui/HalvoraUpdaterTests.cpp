// The update wrapper: its setup rules, its mirror of the framework, the
// gentle reminders, its two log lines, and the update commands and views.
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

#include "core/common/Base64.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraLinks.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraToggle.h"
#include "halvora/HalvoraUpdateViews.h"
#include "halvora/HalvoraUpdateWindows.h"
#include "halvora/HalvoraUpdater.h"
#include "tests/ui/UiTestSupport.h"

namespace zentrol {
namespace {

const std::string goodKey = Base64::encoded(std::string(32, '\x11'));

PlistValue::Dictionary halvoraUpdaterInfo(std::optional<std::string> feed, std::optional<PlistValue> key)
{
    PlistValue::Dictionary d;
    if (feed) d[std::string(UpdateFrameworkInfo::feedURLKey)] = PlistValue::string(*feed);
    if (key) d[std::string(UpdateFrameworkInfo::publicKeyKey)] = *key;
    return d;
}

PlistValue text(const std::string& s) { return PlistValue::string(s); }

TEST(UpdaterSetup, ResolvesInOrderAndNamesTheFirstProblem)
{
    const QString noFeed = "No UEFeedURL in Info.plist and no feed URL passed to start(feedURL:).";
    const QString noKey = "No UEPublicEDKey in Info.plist.";
    const QString badKey = "UEPublicEDKey is a placeholder or not a base64 ed25519 public key.";
    struct Case {
        const char* name;
        std::optional<QUrl> argument;
        PlistValue::Dictionary info;
        UpdaterSetup expected;
    };
    const QUrl feed("https://h/a");
    const std::string key31 = Base64::encoded(std::string(31, 'k'));
    const std::string key33 = Base64::encoded(std::string(33, 'k'));
    const std::string broken = goodKey.substr(0, 20) + "\n" + goodKey.substr(20);
    const std::vector<Case> cases = {
        {"no feed anywhere", std::nullopt, halvoraUpdaterInfo(std::nullopt, text(goodKey)), UpdaterSetup::disabled(noFeed)},
        {"feed key blank", std::nullopt, halvoraUpdaterInfo(" \n", text(goodKey)), UpdaterSetup::disabled(noFeed)},
        {"feed key not text", std::nullopt, [] {
             auto d = halvoraUpdaterInfo(std::nullopt, text(goodKey));
             d["UEFeedURL"] = PlistValue::integer(1);
             return d;
         }(), UpdaterSetup::disabled(noFeed)},
        {"both missing: the feed wins", std::nullopt, halvoraUpdaterInfo(std::nullopt, std::nullopt), UpdaterSetup::disabled(noFeed)},
        {"plain http", QUrl("http://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)),
         UpdaterSetup::disabled("Feed URL must be https: http://h/a")},
        {"no host", QUrl("https:///a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)),
         UpdaterSetup::disabled("Feed URL must be https: https:///a")},
        {"upper-case scheme", QUrl("HTTPS://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)),
         UpdaterSetup::ready(QUrl("HTTPS://h/a"))},
        {"the argument wins", feed, halvoraUpdaterInfo("http://elsewhere/x", text(goodKey)), UpdaterSetup::ready(feed)},
        {"feed from Info.plist, trimmed", std::nullopt, halvoraUpdaterInfo("  https://h/a\n", text(goodKey)), UpdaterSetup::ready(feed)},
        {"no key", feed, halvoraUpdaterInfo(std::nullopt, std::nullopt), UpdaterSetup::disabled(noKey)},
        {"key not text", feed, halvoraUpdaterInfo(std::nullopt, PlistValue::data(std::string(32, 'k'))), UpdaterSetup::disabled(noKey)},
        {"31-byte key", feed, halvoraUpdaterInfo(std::nullopt, text(key31)), UpdaterSetup::disabled(badKey)},
        {"33-byte key", feed, halvoraUpdaterInfo(std::nullopt, text(key33)), UpdaterSetup::disabled(badKey)},
        {"placeholder", feed, halvoraUpdaterInfo(std::nullopt, text("REPLACE_ME")), UpdaterSetup::disabled(badKey)},
        {"line break inside", feed, halvoraUpdaterInfo(std::nullopt, text(broken)), UpdaterSetup::disabled(badKey)},
        {"spaces around", feed, halvoraUpdaterInfo(std::nullopt, text("  " + goodKey + "\n")), UpdaterSetup::ready(feed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdaterSetup got = UpdaterSetup::resolve(c.argument, c.info);
        EXPECT_EQ(got, c.expected) << got.reason.toStdString();
    }
}

TEST(HalvoraUpdateFeed, AppcastAddressesFromSlugs)
{
    const QUrl base = HalvoraUpdateFeed::baseURL();
    EXPECT_EQ(base.scheme(), "https");
    EXPECT_EQ(base.path(), "/updates/");
    EXPECT_EQ(HalvoraUpdateFeed::appcastURL("zentrol", base)->toString(), base.toString() + "zentrol/appcast.xml");
    for (const char* ok : {"a-", "7", "my-app2"}) EXPECT_TRUE(HalvoraUpdateFeed::appcastURL(ok, base)) << ok;
    for (const char* bad : {"", "-zentrol", "Zentrol", "my app", "a/b", "a.b", "é"})
        EXPECT_FALSE(HalvoraUpdateFeed::appcastURL(QString::fromUtf8(bad), base)) << bad;
}

TEST(HalvoraUpdater, UpdateAvailableTitles)
{
    EXPECT_EQ(HalvoraUpdater::updateAvailableTitle("2.1"), "Update Available (2.1)…");
    EXPECT_EQ(HalvoraUpdater::updateAvailableTitle(" 2.1 \n"), "Update Available (2.1)…");
    EXPECT_EQ(HalvoraUpdater::updateAvailableTitle("   "), "Update Available…");
}

// A framework whose every answer the test sets.
struct FakeFramework : UpdaterController, Updater {
    bool canCheck = true;
    std::optional<Date> last;
    bool automatic = false;
    int automaticWrites = 0;
    int checks = 0;
    std::optional<std::string> startError;
    std::map<int, std::function<void()>> observers;

    Updater& updater() override { return *this; }
    Expected<void, UpdateFrameworkError> start() override
    {
        if (startError) return Unexpected{UpdateFrameworkError{*startError}};
        return {};
    }
    bool canCheckForUpdates() const override { return canCheck; }
    std::optional<Date> lastUpdateCheckDate() const override { return last; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override
    {
        automatic = on;
        ++automaticWrites;
    }
    void checkForUpdates() override { ++checks; }
    int addObserver(std::function<void()> changed) override
    {
        observers[1] = std::move(changed);
        return 1;
    }
    void removeObserver(int token) override { observers.erase(token); }
    void changed()
    {
        for (auto& [t, f] : observers) f();
    }
};

// Wires a fake framework into a fresh updater and collects its log lines.
struct UpdaterHarness {
    HalvoraUpdater updater;
    FakeFramework* fake = nullptr;
    int made = 0;
    UserDriverDelegate* driver = nullptr;
    UpdaterDelegate* feed = nullptr;
    std::optional<std::string> startError;
    std::vector<std::pair<HalvoraUpdater::LogLevel, std::string>> lines;

    UpdaterHarness()
    {
        HalvoraUpdater::setFrameworkFactory([this](UpdaterDelegate& f, UserDriverDelegate& d) {
            ++made;
            feed = &f;
            driver = &d;
            auto framework = std::make_unique<FakeFramework>();
            framework->startError = startError;
            fake = framework.get();
            return framework;
        });
        HalvoraUpdater::setLogSink([this](HalvoraUpdater::LogLevel l, const std::string& s) { lines.emplace_back(l, s); });
    }
    ~UpdaterHarness()
    {
        HalvoraUpdater::setFrameworkFactory({});
        HalvoraUpdater::setLogSink({});
        HalvoraUpdater::setShowsAppIcon({});
    }
};

TEST(HalvoraUpdater, DisabledSetupsLogOneLineAndMayBeRetried)
{
    UpdaterHarness h;
    EXPECT_EQ(h.updater.disabledReason(), "Updater not started.");
    h.updater.start(QUrl("http://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    EXPECT_FALSE(h.updater.isRunning());
    EXPECT_FALSE(h.updater.hasController());
    EXPECT_EQ(h.updater.disabledReason(), "Feed URL must be https: http://h/a");
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(h.lines[0].first, HalvoraUpdater::LogLevel::standard);
    EXPECT_EQ(h.lines[0].second, "Auto-updates disabled: Feed URL must be https: http://h/a");
    EXPECT_EQ(h.made, 0) << "no framework object for a disabled setup";
    // Harmless without a framework.
    h.updater.checkForUpdates();
    h.updater.setAutomaticallyChecksForUpdates(true);
    EXPECT_FALSE(h.updater.automaticallyChecksForUpdates());

    h.updater.start(QUrl("https://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    EXPECT_TRUE(h.updater.isRunning());
    EXPECT_FALSE(h.updater.disabledReason().has_value());
    EXPECT_EQ(h.feed->feedURLString(), "https://h/a");
    h.updater.start(QUrl("https://other/b"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    EXPECT_EQ(h.made, 1) << "a second start changes nothing";
}

// Without a journal to write to (no systemd here) the line goes to stderr.
TEST(HalvoraUpdater, LogsToTheJournalOrStderr)
{
    if (::access("/run/systemd/journal/socket", F_OK) == 0) GTEST_SKIP() << "a journal is running";
    HalvoraUpdater updater;
    testing::internal::CaptureStderr();
    updater.start(QUrl("http://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("com.halvora.updates[updater]: Auto-updates disabled: Feed URL must be https: http://h/a\n"),
              std::string::npos)
        << err;
}

TEST(HalvoraUpdater, AFailedFrameworkStartIsFinal)
{
    UpdaterHarness h;
    h.startError = "The operation couldn’t be completed.";
    h.updater.start(QUrl("https://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    EXPECT_FALSE(h.updater.isRunning());
    EXPECT_TRUE(h.updater.hasController());
    EXPECT_EQ(h.updater.disabledReason(), "UpdateEngine failed to start: The operation couldn’t be completed.");
    ASSERT_EQ(h.lines.size(), 1u);
    EXPECT_EQ(h.lines[0].first, HalvoraUpdater::LogLevel::error);
    EXPECT_EQ(h.lines[0].second, "UpdateEngine failed to start: The operation couldn’t be completed.");
    h.updater.start(QUrl("https://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    EXPECT_EQ(h.made, 1);
}

TEST(HalvoraUpdater, MirrorsTheFrameworkThroughTheMainLoop)
{
    UpdaterHarness h;
    h.updater.start(QUrl("https://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    EXPECT_FALSE(h.updater.canCheckForUpdates()) << "values arrive through the main loop";
    QCoreApplication::processEvents();
    EXPECT_TRUE(h.updater.canCheckForUpdates());
    h.fake->canCheck = false;
    h.fake->last = Date::fromTimeIntervalSince1970(1'700'000'000);
    h.fake->changed();
    QCoreApplication::processEvents();
    EXPECT_FALSE(h.updater.canCheckForUpdates());
    EXPECT_EQ(h.updater.lastUpdateCheckDate()->toSecsSinceEpoch(), 1'700'000'000);

    QSignalSpy changed(&h.updater, &HalvoraUpdater::changed);
    h.updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(changed.count(), 0) << "the same value sends no notice";
    EXPECT_EQ(h.fake->automaticWrites, 0);
    h.updater.setAutomaticallyChecksForUpdates(true);
    h.updater.setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(h.fake->automaticWrites, 2);
    EXPECT_EQ(changed.count(), 2);

    // No check while none can start, unless an update waits.
    h.updater.checkForUpdates();
    EXPECT_EQ(h.fake->checks, 0);
    h.updater.setPendingUpdateVersion(QStringLiteral("2.4"));
    h.updater.checkForUpdates();
    EXPECT_EQ(h.fake->checks, 1);
}

TEST(HalvoraUpdater, ScheduledUpdatesBecomeAQuietMarkerWithoutAnAppIcon)
{
    UpdaterHarness h;
    h.updater.start(QUrl("https://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    UpdateItem item;
    item.displayVersion = "2.4";
    bool icon = true;
    HalvoraUpdater::setShowsAppIcon([&] { return icon; });
    ASSERT_TRUE(h.driver->supportsGentleScheduledUpdateReminders());
    EXPECT_TRUE(h.driver->standardUserDriverShouldHandleShowingScheduledUpdate(item, false));
    h.driver->standardUserDriverWillHandleShowingUpdate(true, item, {});
    EXPECT_FALSE(h.updater.pendingUpdateVersion().has_value()) << "the framework shows it";

    icon = false;  // read at each question
    EXPECT_FALSE(h.driver->standardUserDriverShouldHandleShowingScheduledUpdate(item, false));
    EXPECT_TRUE(h.driver->standardUserDriverShouldHandleShowingScheduledUpdate(item, true));
    h.driver->standardUserDriverWillHandleShowingUpdate(false, item, {});
    EXPECT_EQ(h.updater.pendingUpdateVersion(), "2.4");
    EXPECT_EQ(h.updater.pendingUpdateTitle(), "Update Available (2.4)…");
    h.driver->standardUserDriverDidReceiveUserAttention(item);
    EXPECT_FALSE(h.updater.pendingUpdateVersion().has_value());
    h.driver->standardUserDriverWillHandleShowingUpdate(false, item, {});
    h.driver->standardUserDriverWillFinishUpdateSession();
    EXPECT_FALSE(h.updater.pendingUpdateVersion().has_value());
}

TEST(UpdateViews, MenuItemsFollowTheUpdater)
{
    UpdaterHarness h;
    QMenu app;
    QAction* about = app.addAction(QStringLiteral("About Zentrol"));
    QAction* settings = app.addAction(QStringLiteral("Settings…"));
    QAction* check = CheckForUpdatesCommand::install(&app, about, h.updater);
    EXPECT_EQ(app.actions().indexOf(check), 1) << "right after the About item";
    EXPECT_EQ(check->text(), "Check for Updates…");
    EXPECT_FALSE(check->isEnabled());

    UpdateAvailableMenuItems::install(&app, settings, h.updater);
    QAction* item = app.actions()[2];
    EXPECT_FALSE(item->isVisible());
    EXPECT_FALSE(app.actions()[3]->isVisible());

    h.updater.start(QUrl("https://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    QCoreApplication::processEvents();
    EXPECT_TRUE(check->isEnabled());
    check->trigger();
    EXPECT_EQ(h.fake->checks, 1);

    h.fake->canCheck = false;
    h.fake->changed();
    QCoreApplication::processEvents();
    h.updater.setPendingUpdateVersion(QStringLiteral("  "));
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(app.actions()[3]->isSeparator() && app.actions()[3]->isVisible());
    EXPECT_EQ(item->text(), "Update Available…");
    item->trigger();
    EXPECT_EQ(h.fake->checks, 2) << "the waiting update is reached although no check can start";
}

TEST(UpdateViews, RowAndSettingsSection)
{
    UpdaterHarness h;
    int opened = 0;
    UpdateAvailableRow row(h.updater, [&] { ++opened; });
    UpdatesSettingsView settings(h.updater);
    EXPECT_TRUE(row.isHidden());
    EXPECT_EQ(settings.lastCheckedText(), "Last checked: never");
    EXPECT_FALSE(settings.toggle()->isEnabled());
    EXPECT_FALSE(settings.checkNowButton()->isEnabled());
    EXPECT_FALSE(settings.unavailableNote()->isHidden());
    EXPECT_EQ(settings.unavailableNote()->text(), "Updates aren't available in this build.");
    EXPECT_EQ(settings.unavailableNote()->toolTip(), "Updater not started.");

    h.updater.start(QUrl("https://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    h.fake->last = Date::fromTimeIntervalSince1970(1'700'000'000);
    h.fake->changed();
    QCoreApplication::processEvents();
    EXPECT_TRUE(settings.toggle()->isEnabled());
    EXPECT_TRUE(settings.checkNowButton()->isEnabled());
    EXPECT_TRUE(settings.unavailableNote()->isHidden());
    EXPECT_TRUE(settings.lastCheckedText().startsWith("Last checked: "));
    EXPECT_NE(settings.lastCheckedText(), "Last checked: never");
    settings.toggle()->click();
    EXPECT_TRUE(h.fake->automatic);
    settings.checkNowButton()->click();
    EXPECT_EQ(h.fake->checks, 1);

    h.updater.setPendingUpdateVersion(QStringLiteral(" 2.4 "));
    EXPECT_FALSE(row.isHidden());
    EXPECT_EQ(row.text(), "Version  2.4  is available") << "the version unchanged";
    row.button()->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(h.fake->checks, 2);
}

TEST(HalvoraUpdateBadge, DotSizesAndTheRing)
{
    EXPECT_EQ(HalvoraUpdateBadge::dotDiameter(16), 6);
    EXPECT_EQ(HalvoraUpdateBadge::dotDiameter(12), 5);
    EXPECT_EQ(HalvoraUpdateBadge::dotDiameter(20), 6);
    EXPECT_FALSE(HalvoraUpdateBadge::symbol("no.such.symbol", std::nullopt));
    const auto image = HalvoraUpdateBadge::symbol("gearshape", QStringLiteral("Zentrol"), 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->text("Description"), "Zentrol");
    // A filled square keeps its pixels except the ring; the dot is black.
    QImage square(QSize(16, 16), QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::black);
    const QImage badged = HalvoraUpdateBadge::badged(square);
    EXPECT_EQ(badged.size(), square.size());
    EXPECT_EQ(badged.pixelColor(13, 3).alpha(), 255) << "the dot";
    // The ring is 1.25 points wide: no pixel lies wholly inside it at 1×.
    EXPECT_LT(badged.pixelColor(9, 1).alpha(), 64) << "the ring punched around it";
    EXPECT_EQ(badged.pixelColor(2, 12).alpha(), 255) << "the symbol elsewhere";
}

// A window painted in the theme's background.
class Board : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, this));
    }
};

// The update views and the framework's window, for a person to look at.
TEST(UpdateViews, Render)
{
    UpdaterHarness h;
    HalvoraAppIdentity::registerIdentity(QStringLiteral("Zentrol"), QStringLiteral("zentrol"));
    const auto save = [](QWidget* w, const QString& name) {
        for (bool dark : {false, true}) {
            test::setEnvironment(w, dark);
            for (qreal scale : {1.0, 2.0})
                test::saveSnapshot(test::render(w, scale), QStringLiteral("%1-%2@%3x.png")
                                                               .arg(name)
                                                               .arg(dark ? "dark" : "light")
                                                               .arg(scale));
        }
    };
    auto boxed = [](QWidget* inner, int width) {
        auto* box = new Board;
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(20, 16, 20, 16);
        layout->addWidget(inner);
        box->setFixedWidth(width);
        return box;
    };
    std::unique_ptr<QWidget> off(boxed(new UpdatesSettingsView(h.updater), 460));
    save(off.get(), QStringLiteral("updates-settings-off"));

    h.updater.start(QUrl("https://h/a"), halvoraUpdaterInfo(std::nullopt, text(goodKey)));
    h.fake->last = Date::fromTimeIntervalSince1970(1'714'557'600);
    h.fake->automatic = true;
    h.fake->changed();
    QCoreApplication::processEvents();
    std::unique_ptr<QWidget> on(boxed(new UpdatesSettingsView(h.updater), 460));
    save(on.get(), QStringLiteral("updates-settings-on"));

    h.updater.setPendingUpdateVersion(QStringLiteral("2.4.0 (beta 3, build 2404 for the long-named testing channel)"));
    std::unique_ptr<QWidget> row(boxed(new UpdateAvailableRow(h.updater), 320));
    save(row.get(), QStringLiteral("update-row-long"));
    h.updater.setPendingUpdateVersion(QStringLiteral("2.4"));
    save(row.get(), QStringLiteral("update-row"));

    UpdateItem item{"Version 2.4", "240", "2.4", "https://h/Zentrol-2.4.tar.xz", 1, "sig", std::nullopt};
    HalvoraUpdatePanel panel(QStringLiteral("Zentrol"));
    panel.showUpdateFound(item, QStringLiteral("2.3.1"), {});
    save(&panel, QStringLiteral("update-panel-found"));
    panel.showUpToDate(QStringLiteral("2.3.1"));
    save(&panel, QStringLiteral("update-panel-uptodate"));
    panel.showDownloading(item);
    save(&panel, QStringLiteral("update-panel-downloading"));
    panel.showError(QStringLiteral("The update is improperly signed and could not be validated."));
    save(&panel, QStringLiteral("update-panel-error"));
    panel.showReadyToInstall(item);
    save(&panel, QStringLiteral("update-panel-ready"));
    panel.showDownloadedOnly(item, QStringLiteral("/home/ada/.local/share/Zentrol/Updates/240/Zentrol-2.4.tar.xz"),
                             QStringLiteral("This copy of Zentrol runs from a build folder, so it can’t replace itself."));
    EXPECT_EQ(panel.step(), HalvoraUpdatePanel::Step::downloadedOnly);
    EXPECT_FALSE(panel.messageText().contains(QStringLiteral("installed the next time"))) << "no promise it can't keep";
    save(&panel, QStringLiteral("update-panel-downloaded-only"));

    QImage badge = *HalvoraUpdateBadge::symbol("gearshape", std::nullopt, 4);
    test::saveSnapshot(badge, QStringLiteral("update-badge@4x.png"));
}

}  // namespace
}  // namespace zentrol
