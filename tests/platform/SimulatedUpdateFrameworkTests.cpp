// The simulated update framework: the appcast, version order, and whole
// sessions with real Ed25519 keys; nothing is staged unless the signature
// verifies.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>

#include "core/common/Base64.h"
#include "platform/sim/Appcast.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "platform/sim/SimulatedUpdateFramework.h"
#include "platform/sim/StagedUpdate.h"
#include "tests/support/TestAppcast.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

using test::appcast;
using test::SigningKey;

std::string item(const std::string& version, const std::string& display, const std::string& url, size_t length,
                 const std::string& signature)
{
    return test::appcastItem(version, display, url, length, signature);
}

TEST(Appcast, ReadsItemsAndRefusesDocumentTypes)
{
    const auto items = Appcast::parse(appcast(
        item("231", "2.3.1", "https://h/a-2.3.1.tar", 10, "c2ln") +
        R"(<item><title> Beta </title><enclosure url="https://h/b.tar" ue:version="300" ue:shortVersionString="3.0b" ue:edSignature="x"/></item>)"
        R"(<item><title>No version</title><enclosure url="https://h/c.tar"/></item>)"));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0], (UpdateItem{"Version 2.3.1", "231", "2.3.1", "https://h/a-2.3.1.tar", 10, "c2ln", {}}));
    EXPECT_EQ((*items)[1].version, "300");
    EXPECT_EQ((*items)[1].displayVersion, "3.0b");
    EXPECT_EQ((*items)[1].title, "Beta");

    const auto entities = Appcast::parse(R"(<?xml version="1.0"?><!DOCTYPE rss [<!ENTITY a "aaaa">]><rss>&a;</rss>)");
    ASSERT_FALSE(entities);
    EXPECT_EQ(entities.error(), "The update feed declares a document type, which isn’t allowed.");
    const auto broken = Appcast::parse("<rss><channel>");
    ASSERT_FALSE(broken);
    EXPECT_NE(broken.error().find("isn’t valid XML"), std::string::npos) << broken.error();
}

TEST(Appcast, VersionsCompareByParts)
{
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    for (const Case c : {Case{"2.10", "2.9", 1}, Case{"2", "2.0", 0}, Case{"231", "231", 0}, Case{"1.0.1", "1.0", 1},
                         Case{"100000000000000000000", "99999999999999999999", 1}, Case{"2.0", "2.0b1", 1},
                         Case{"007", "7", 0}}) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(Appcast::compareVersions(c.a, c.b), c.order);
        EXPECT_EQ(Appcast::compareVersions(c.b, c.a), -c.order);
    }
    const std::vector<UpdateItem> items = {{"", "230", "2.3", "", 0, "", {}}, {"", "250", "2.5", "", 0, "", {}},
                                           {"", "240", "2.4", "", 0, "", {}}};
    EXPECT_EQ(Appcast::best(items, "231", "")->version, "250");
    EXPECT_EQ(Appcast::best(items, "231", "250")->version, "240");
    EXPECT_EQ(Appcast::best(items, "250", ""), nullptr);
}

TEST(UpdateSignature, VerifiesOnlyTheSignedBytes)
{
    SigningKey key, other;
    const std::string archive = "the archive's bytes";
    EXPECT_TRUE(UpdateSignature::verify(key.publicBase64(), key.sign(archive), archive));
    EXPECT_FALSE(UpdateSignature::verify(key.publicBase64(), key.sign(archive), archive + "!"));
    EXPECT_FALSE(UpdateSignature::verify(other.publicBase64(), key.sign(archive), archive));
    EXPECT_FALSE(UpdateSignature::verify(key.publicBase64(), "", archive));
    EXPECT_FALSE(UpdateSignature::verify("not base64", key.sign(archive), archive));
}

// Everything the framework reaches, recorded; work runs when the test says.
struct Rig : UpdaterDelegate, UserDriverDelegate, UpdateWindows, UpdateTransport {
    std::string feed = "https://updates.test/zentrol/appcast.xml";
    std::map<std::string, std::string> served;
    std::vector<std::string> fetched;
    std::deque<std::function<void()>> background;
    std::vector<std::pair<double, std::function<void()>>> timers;
    std::vector<std::string> shown;
    std::function<void(UpdateChoice)> reply;
    bool handleScheduled = true;
    std::vector<std::string> driver;
    InMemorySettingsStore settings;
    ManualClock clock;
    test::TempDir staging;
    SigningKey key;
    std::unique_ptr<SimulatedUpdateFramework> framework;
    std::optional<std::string> cannotInstall;

    Rig()
    {
        SimulatedUpdateFramework::Environment env;
        env.infoDictionary["CFBundleVersion"] = PlistValue::string("231");
        env.infoDictionary["CFBundleShortVersionString"] = PlistValue::string("2.3.1");
        env.infoDictionary["UEPublicEDKey"] = PlistValue::string(key.publicBase64());
        env.settings = &settings;
        env.transport = this;
        env.windows = this;
        env.clock = &clock;
        env.runInBackground = [this](std::function<void()> work) { background.push_back(std::move(work)); };
        env.postToMain = [](std::function<void()> work) { work(); };
        env.schedule = [this](double seconds, std::function<void()> work) { timers.emplace_back(seconds, work); };
        env.stagingDirectory = staging.path() + "/Updates";
        env.cannotInstallReason = [this] { return cannotInstall; };
        framework = std::make_unique<SimulatedUpdateFramework>(std::move(env), *this, *this);
    }
    Updater& updater() { return framework->updater(); }
    void runBackground()
    {
        while (!background.empty()) {
            auto work = std::move(background.front());
            background.pop_front();
            work();
        }
    }
    void offer(const std::string& version, const std::string& display, const std::string& archive,
               const std::optional<std::string>& signature = std::nullopt)
    {
        const std::string url = "https://updates.test/zentrol/Zentrol-" + display + ".tar.xz";
        served[url] = archive;
        served[feed] = appcast(item(version, display, url, archive.size(), signature.value_or(key.sign(archive))));
    }
    std::vector<std::string> stagedFiles() const
    {
        std::vector<std::string> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::recursive_directory_iterator(staging.path(), ec))
            if (e.is_regular_file()) files.push_back(e.path().filename().string());
        return files;
    }

    // UpdaterDelegate
    std::string feedURLString() override { return feed; }
    // UserDriverDelegate
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem&, bool) override { return handleScheduled; }
    void standardUserDriverWillHandleShowingUpdate(bool handle, const UpdateItem& item, const UpdateUserState& s) override
    {
        driver.push_back(std::string(handle ? "show " : "remind ") + item.displayVersion +
                         (s.userInitiated ? " (user)" : " (scheduled)"));
    }
    void standardUserDriverDidReceiveUserAttention(const UpdateItem& item) override
    {
        driver.push_back("attention " + item.displayVersion);
    }
    void standardUserDriverWillFinishUpdateSession() override { driver.push_back("finish"); }
    // UpdateWindows
    void showChecking() override { shown.push_back("checking"); }
    void showUpToDate(const std::string& v) override { shown.push_back("up to date " + v); }
    void showUpdateFound(const UpdateItem& item, const std::string& current, std::function<void(UpdateChoice)> r) override
    {
        shown.push_back("found " + item.displayVersion + " over " + current);
        reply = std::move(r);
    }
    void showDownloading(const UpdateItem& item) override { shown.push_back("downloading " + item.displayVersion); }
    void showReadyToInstall(const UpdateItem& item, const std::string& path) override
    {
        shown.push_back("ready " + item.displayVersion + " " + std::filesystem::path(path).filename().string());
    }
    void showDownloadedOnly(const UpdateItem& item, const std::string& path, const std::string& reason) override
    {
        shown.push_back("downloaded " + item.displayVersion + " " + std::filesystem::path(path).filename().string() +
                        ": " + reason);
    }
    void showError(const std::string& message) override { shown.push_back("error " + message); }
    void dismiss() override { shown.push_back("dismiss"); }
    // UpdateTransport
    Expected<std::string, std::string> fetch(const std::string& url, uint64_t maxBytes) override
    {
        fetched.push_back(url);
        const auto it = served.find(url);
        if (it == served.end()) return Unexpected{std::string("The server answered 404.")};
        if (it->second.size() > maxBytes) return Unexpected{std::string("The download is larger than expected.")};
        return it->second;
    }
};

TEST(SimulatedUpdateFramework, AUserCheckFindsInstallsAndStagesAVerifiedUpdate)
{
    Rig rig;
    EXPECT_FALSE(rig.updater().canCheckForUpdates()) << "not before start";
    ASSERT_TRUE(rig.updater().start());
    EXPECT_TRUE(rig.updater().canCheckForUpdates());

    rig.served[rig.feed] = appcast("");
    rig.updater().checkForUpdates();
    EXPECT_FALSE(rig.updater().canCheckForUpdates()) << "a session is running";
    rig.runBackground();
    EXPECT_EQ(rig.shown, (std::vector<std::string>{"checking", "up to date 2.3.1"}));
    EXPECT_EQ(rig.updater().lastUpdateCheckDate(), rig.clock.now());
    EXPECT_TRUE(rig.updater().canCheckForUpdates());

    rig.shown.clear();
    rig.offer("240", "2.4", "new archive bytes");
    rig.updater().checkForUpdates();
    rig.runBackground();
    EXPECT_EQ(rig.shown, (std::vector<std::string>{"checking", "found 2.4 over 2.3.1"}));
    ASSERT_TRUE(rig.reply);
    rig.reply(UpdateChoice::install);
    rig.runBackground();
    EXPECT_EQ(rig.shown.back(), "ready 2.4 Zentrol-2.4.tar.xz");
    auto files = rig.stagedFiles();
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Zentrol-2.4.tar.xz", "staged.json"})) << "the archive and its manifest";
    EXPECT_EQ(test::readFile(rig.staging.path() + "/Updates/240/Zentrol-2.4.tar.xz"), "new archive bytes");
    EXPECT_EQ(rig.driver, (std::vector<std::string>{"finish", "show 2.4 (user)", "finish"}));

    // What the next launch reads back to verify it again.
    const auto staged = StagedUpdate::newest(rig.staging.path() + "/Updates");
    ASSERT_TRUE(staged);
    EXPECT_EQ(staged->version, "240");
    EXPECT_EQ(staged->displayVersion, "2.4");
    EXPECT_EQ(staged->archivePath(), rig.staging.path() + "/Updates/240/Zentrol-2.4.tar.xz");
    EXPECT_TRUE(UpdateSignature::verify(rig.key.publicBase64(), staged->edSignature, "new archive bytes"));
}

// A copy that can't replace itself still downloads and verifies, and says
// where the archive is instead of promising to install it.
TEST(SimulatedUpdateFramework, ACopyThatCantReplaceItselfSaysSo)
{
    Rig rig;
    rig.cannotInstall = "This copy of Zentrol runs from a build folder, so it can’t replace itself.";
    ASSERT_TRUE(rig.updater().start());
    rig.offer("240", "2.4", "new archive bytes");
    rig.updater().checkForUpdates();
    rig.runBackground();
    ASSERT_TRUE(rig.reply);
    rig.reply(UpdateChoice::install);
    rig.runBackground();
    EXPECT_EQ(rig.shown.back(), "downloaded 2.4 Zentrol-2.4.tar.xz: This copy of Zentrol runs from a build folder, so "
                                "it can’t replace itself.");
}

// An archive whose signature does not verify is never kept: a signature of
// other bytes, of another key, none at all, or bytes of another length.
TEST(SimulatedUpdateFramework, NothingIsInstalledUnlessTheSignatureVerifies)
{
    struct Case {
        const char* name;
        std::function<void(Rig&)> serve;
    };
    const std::vector<Case> cases = {
        {"signed other bytes", [](Rig& r) { r.offer("240", "2.4", "tampered", r.key.sign("original")); }},
        {"another key", [](Rig& r) {
             SigningKey other;
             r.offer("240", "2.4", "bytes", other.sign("bytes"));
         }},
        {"no signature", [](Rig& r) { r.offer("240", "2.4", "bytes", ""); }},
        {"a placeholder", [](Rig& r) { r.offer("240", "2.4", "bytes", "SIGNATURE"); }},
        {"longer than announced", [](Rig& r) {
             r.offer("240", "2.4", "bytes");
             r.served["https://updates.test/zentrol/Zentrol-2.4.tar.xz"] = "bytes";
             r.served[r.feed] = appcast(item("240", "2.4", "https://updates.test/zentrol/Zentrol-2.4.tar.xz", 3,
                                             r.key.sign("bytes")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        ASSERT_TRUE(rig.updater().start());
        c.serve(rig);
        rig.updater().checkForUpdates();
        rig.runBackground();
        ASSERT_TRUE(rig.reply);
        rig.reply(UpdateChoice::install);
        rig.runBackground();
        EXPECT_TRUE(rig.shown.back().starts_with("error ")) << rig.shown.back();
        EXPECT_TRUE(rig.stagedFiles().empty());
        EXPECT_TRUE(rig.updater().canCheckForUpdates());
    }
    Rig rig;
    ASSERT_TRUE(rig.updater().start());
    rig.offer("240", "2.4", "tampered", rig.key.sign("original"));
    rig.updater().checkForUpdates();
    rig.runBackground();
    rig.reply(UpdateChoice::install);
    rig.runBackground();
    EXPECT_EQ(rig.shown.back(), "error The update is improperly signed and could not be validated.");
}

TEST(SimulatedUpdateFramework, ScheduledChecksRemindQuietlyAndSkipWhatTheUserSkipped)
{
    Rig rig;
    rig.settings.setBool("UEEnableAutomaticChecks", true);
    ASSERT_TRUE(rig.updater().start());
    ASSERT_EQ(rig.timers.size(), 1u);
    EXPECT_EQ(rig.timers[0].first, 60) << "the first check a minute after launch";

    rig.offer("240", "2.4", "bytes");
    rig.handleScheduled = false;
    rig.timers.back().second();
    rig.runBackground();
    EXPECT_EQ(rig.driver, (std::vector<std::string>{"remind 2.4 (scheduled)"}));
    EXPECT_TRUE(rig.shown.empty()) << "no window for a quiet reminder";
    EXPECT_FALSE(rig.updater().canCheckForUpdates());
    // The user attends to it: the framework shows the waiting update.
    rig.updater().checkForUpdates();
    EXPECT_EQ(rig.driver.back(), "attention 2.4");
    EXPECT_EQ(rig.shown, (std::vector<std::string>{"found 2.4 over 2.3.1"}));
    rig.reply(UpdateChoice::skipThisVersion);
    EXPECT_EQ(rig.driver.back(), "finish");
    EXPECT_EQ(rig.settings.stringValue("UESkippedVersion"), "240");

    // A day later the skipped version is not offered again by schedule…
    rig.shown.clear();
    rig.driver.clear();
    rig.clock.advance(86400);
    rig.timers.back().second();
    rig.runBackground();
    EXPECT_TRUE(rig.driver.empty() || rig.driver == std::vector<std::string>{"finish"});
    EXPECT_EQ(rig.shown, (std::vector<std::string>{"dismiss"}));
    // …but a user's check still finds it.
    rig.updater().checkForUpdates();
    rig.runBackground();
    EXPECT_EQ(rig.shown.back(), "found 2.4 over 2.3.1");

    // Switching automatic checks off stops the timer from checking.
    rig.reply(UpdateChoice::remindLater);
    rig.updater().setAutomaticallyChecksForUpdates(false);
    const size_t fetches = rig.fetched.size();
    rig.clock.advance(86400 * 2);
    for (auto& [seconds, work] : std::vector(rig.timers)) work();
    rig.runBackground();
    EXPECT_EQ(rig.fetched.size(), fetches);
}

TEST(SimulatedUpdateFramework, RefusesToStartOrFetchInsecurely)
{
    Rig insecure;
    insecure.feed = "http://updates.test/appcast.xml";
    const auto started = insecure.updater().start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().localizedDescription, "The update feed address must use https.");

    Rig noKey;
    noKey.framework.reset();
    SimulatedUpdateFramework::Environment env;
    env.settings = &noKey.settings;
    env.transport = &noKey;
    env.windows = &noKey;
    env.runInBackground = [](std::function<void()> w) { w(); };
    env.postToMain = [](std::function<void()> w) { w(); };
    env.schedule = [](double, std::function<void()>) {};
    env.stagingDirectory = noKey.staging.path();
    SimulatedUpdateFramework framework(env, noKey, noKey);
    ASSERT_FALSE(framework.updater().start());

    // An archive offered over plain http is not fetched.
    Rig rig;
    ASSERT_TRUE(rig.updater().start());
    rig.served[rig.feed] = appcast(item("240", "2.4", "http://updates.test/a.tar", 5, rig.key.sign("bytes")));
    rig.updater().checkForUpdates();
    rig.runBackground();
    rig.reply(UpdateChoice::install);
    EXPECT_EQ(rig.shown.back(), "error The update’s download address must use https: http://updates.test/a.tar");
    EXPECT_EQ(rig.fetched, std::vector<std::string>{rig.feed});
}

}  // namespace
}  // namespace zentrol
