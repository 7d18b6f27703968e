// An update from the project's test feed, end to end: the update framework
// stages a signed archive for an installed copy of the built app, and the
// next start of that copy installs it and runs the new version; a staged
// archive that no longer verifies leaves the installed copy as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <map>
#include <thread>

#include "core/common/PlistValue.h"
#include "core/common/ZentrolPaths.h"
#ifdef ZENTROL_E2E_ABOUT_VIEW
#include "halvora/HalvoraAboutView.h"
#include "halvora/HalvoraBundle.h"
#endif
#include "platform/linux/LinuxToolRunner.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "platform/sim/SimulatedUpdateFramework.h"
#include "platform/sim/StagedUpdate.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestAppcast.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;

const std::string builtApp = std::string(ZENTROL_BUNDLE_OUTPUT) + "/MacOS/Zentrol";
const std::string builtInfo = std::string(ZENTROL_BUNDLE_OUTPUT) + "/Info.plist";

bool run(const std::string& program, const std::vector<std::string>& arguments)
{
    ToolRequest request;
    request.path = program;
    request.arguments = arguments;
    request.timeoutSeconds = 300;
    return LinuxToolRunner::shared().run(request).succeeded();
}

PlistValue::Dictionary readInfo(const std::string& bundle)
{
    const auto parsed = PlistValue::parse(test::readFile(bundle + "/Contents/Info.plist"));
    return parsed && parsed->asDictionary() ? *parsed->asDictionary() : PlistValue::Dictionary{};
}

std::string version(const std::string& bundle)
{
    const auto info = readInfo(bundle);
    const auto it = info.find("CFBundleVersion");
    return it != info.end() && it->second.asString() ? *it->second.asString() : "";
}

ino_t inode(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The file a process runs, where this user may read it: Zentrol makes
// itself non-dumpable, so only root sees its exe link.
bool mayReadExecutable(pid_t pid)
{
    std::error_code error;
    (void)fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error) std::cout << "the running program's file is root's to read: that part is checked as root only\n";
    return !error;
}

// Whether the app's event loop answers a request on its instance socket.
bool answers(const std::string& socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool answered = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "{\"action\":\"nothing\"}\n";
        timeval timeout{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char byte = 0;
        answered = ::write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()) &&
                   ::read(fd, &byte, 1) == 1;
    }
    ::close(fd);
    return answered;
}

// The framework's parts, with the test feed served from memory and the
// user choosing "Install".
struct Feed : UpdaterDelegate, UserDriverDelegate, UpdateWindows, UpdateTransport {
    std::string feed = "https://updates.test/zentrol/appcast.xml";
    std::map<std::string, std::string> served;
    std::vector<std::string> shown;
    std::string feedURLString() override { return feed; }
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem&, bool) override { return true; }
    void standardUserDriverWillHandleShowingUpdate(bool, const UpdateItem&, const UpdateUserState&) override {}
    void standardUserDriverDidReceiveUserAttention(const UpdateItem&) override {}
    void standardUserDriverWillFinishUpdateSession() override {}
    void showChecking() override {}
    void showUpToDate(const std::string&) override { shown.push_back("up to date"); }
    void showUpdateFound(const UpdateItem& item, const std::string&, std::function<void(UpdateChoice)> reply) override
    {
        shown.push_back("found " + item.displayVersion);
        reply(UpdateChoice::install);
    }
    void showDownloading(const UpdateItem&) override {}
    void showReadyToInstall(const UpdateItem& item, const std::string&) override
    {
        shown.push_back("ready " + item.displayVersion);
    }
    void showDownloadedOnly(const UpdateItem& item, const std::string&, const std::string& reason) override
    {
        shown.push_back("downloaded only " + item.displayVersion + ": " + reason);
    }
    void showError(const std::string& message) override { shown.push_back("error " + message); }
    void dismiss() override {}
    Expected<std::string, std::string> fetch(const std::string& url, uint64_t) override
    {
        const auto it = served.find(url);
        if (it == served.end()) return Unexpected{std::string("The server answered 404.")};
        return it->second;
    }
};

class ZentrolUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::access(builtApp.c_str(), X_OK) != 0) GTEST_SKIP() << "the app is not built";
        if (!test::onPath("strip") || !test::onPath("tar")) GTEST_SKIP() << "needs strip and tar";
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // An installed copy: the built program without its debug sections,
        // and an Info.plist that carries the test feed's key.
        fs::create_directories(installed + "/Contents/MacOS");
        ASSERT_TRUE(run("strip", {"--strip-debug", "-o", installed + "/Contents/MacOS/Zentrol", builtApp}));
        auto info = *PlistValue::parse(test::readFile(builtInfo))->asDictionary();
        info["UEPublicEDKey"] = PlistValue::string(key.publicBase64());
        current = *info["CFBundleVersion"].asString();
        test::writeFile(installed + "/Contents/Info.plist", PlistValue::dictionary(info).toXML());

        // Version 99.1 of the same program, archived as the maker ships it.
        const std::string next = dir.file("next/Zentrol.app");
        fs::create_directories(next + "/Contents/MacOS");
        fs::create_hard_link(installed + "/Contents/MacOS/Zentrol", next + "/Contents/MacOS/Zentrol");
        info["CFBundleShortVersionString"] = PlistValue::string("99.1");
        info["CFBundleVersion"] = PlistValue::string("9910");
        test::writeFile(next + "/Contents/Info.plist", PlistValue::dictionary(info).toXML());
        ASSERT_TRUE(run("tar", {"-cf", dir.file("Zentrol-99.1.tar"), "-C", dir.file("next"), "Zentrol.app"}));
        archive = test::readFile(dir.file("Zentrol-99.1.tar"));
    }

    // Checks for updates as the installed copy and chooses "Install".
    void stage()
    {
        const std::string url = "https://updates.test/zentrol/Zentrol-99.1.tar";
        feed.served[url] = archive;
        feed.served[feed.feed] =
            test::appcast(test::appcastItem("9910", "99.1", url, archive.size(), key.sign(archive)));
        InMemorySettingsStore settings;
        SimulatedUpdateFramework::Environment env;
        env.infoDictionary = readInfo(installed);
        env.settings = &settings;
        env.transport = &feed;
        env.windows = &feed;
        env.runInBackground = [](std::function<void()> work) { work(); };
        env.postToMain = [](std::function<void()> work) { work(); };
        env.schedule = [](double, std::function<void()>) {};
        env.stagingDirectory = StagedUpdate::defaultDirectory();
        const std::string program = installed + "/Contents/MacOS/Zentrol";
        env.cannotInstallReason = [program] { return StagedUpdateInstaller::cannotReplaceReason(program); };
        SimulatedUpdateFramework framework(std::move(env), feed, feed);
        ASSERT_TRUE(framework.updater().start());
        framework.updater().checkForUpdates();
        EXPECT_EQ(feed.shown, (std::vector<std::string>{"found 99.1", "ready 99.1"}));
        ASSERT_TRUE(StagedUpdate::newest(StagedUpdate::defaultDirectory()));
    }

    bool waitForSocket(test::ChildProcess& zentrol)
    {
        return test::waitFor(zentrol, [&] { return answers(home.path() + "/run/instance.sock"); });
    }

    test::ScopedZentrolHome home;
    test::TempDir dir;
    test::SigningKey key;
    Feed feed;
    std::string installed = dir.file("Applications/Zentrol.app");
    std::string current;
    std::string archive;
};

TEST_F(ZentrolUpdate, AStagedSignedUpdateIsInstalledAtTheNextStart)
{
    stage();
    const std::string program = installed + "/Contents/MacOS/Zentrol";
    test::ChildProcess zentrol({program});
    ASSERT_TRUE(zentrol.started());
    ASSERT_TRUE(waitForSocket(zentrol)) << "the new version starts and answers";
    EXPECT_EQ(version(installed), "9910");
#ifdef ZENTROL_E2E_ABOUT_VIEW
    // The About window's version line, as the running program reads it from its bundle.
    EXPECT_EQ(HalvoraAboutView::versionLine(HalvoraBundle::readInfoDictionary(program)).toStdString(),
              "Version 99.1 (9910)");
#endif
    // The same process runs on: it became the new program.
    if (::geteuid() == 0 || mayReadExecutable(zentrol.pid())) {
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(zentrol.pid()) + "/exe"), program);
        EXPECT_EQ(inode("/proc/" + std::to_string(zentrol.pid()) + "/exe"), inode(program));
    }
    // Once it is up, the previous version's files go.
    EXPECT_TRUE(test::waitFor(zentrol, [&] { return !fs::exists(installed + ".previous"); }));
    EXPECT_FALSE(fs::exists(StagedUpdate::defaultDirectory() + "/9910"));
    EXPECT_FALSE(fs::exists(StagedUpdate::defaultDirectory() + "/install.json"));

    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt);
}

TEST_F(ZentrolUpdate, ABrokenStagedUpdateLeavesTheRunningVersionUntouched)
{
    stage();
    // The archive changes after it was verified.
    const auto staged = StagedUpdate::newest(StagedUpdate::defaultDirectory());
    std::string tampered = archive;
    tampered[tampered.size() / 2] ^= 0x01;
    test::writeFile(staged->archivePath(), tampered);
    const std::string program = installed + "/Contents/MacOS/Zentrol";
    const ino_t before = inode(program);

    test::ChildProcess zentrol({program});
    ASSERT_TRUE(zentrol.started());
    ASSERT_TRUE(waitForSocket(zentrol));
    EXPECT_EQ(version(installed), current);
    EXPECT_EQ(inode(program), before);
    if (::geteuid() == 0 || mayReadExecutable(zentrol.pid())) {
        EXPECT_EQ(inode("/proc/" + std::to_string(zentrol.pid()) + "/exe"), before);
    }
    EXPECT_FALSE(fs::exists(staged->folder)) << "the broken update is removed";
    EXPECT_FALSE(fs::exists(installed + ".update"));
    EXPECT_FALSE(fs::exists(installed + ".previous"));

    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt);
}

// An update staged while the app runs waits for the app's next start: a
// second launch meanwhile hands its link over and leaves the bundle alone.
TEST_F(ZentrolUpdate, ASecondLaunchLeavesAStagedUpdateToTheNextStart)
{
    const std::string program = installed + "/Contents/MacOS/Zentrol";
    test::ChildProcess zentrol({program});
    ASSERT_TRUE(zentrol.started());
    ASSERT_TRUE(waitForSocket(zentrol));
    stage();
    const ino_t before = inode(program);

    test::ChildProcess second({program, "zentrol://port/5432"});
    ASSERT_TRUE(second.started());
    EXPECT_EQ(second.endingSignal(), std::nullopt);
    EXPECT_TRUE(second.exited()) << "the second launch hands over and ends";
    EXPECT_EQ(version(installed), current);
    EXPECT_EQ(inode(program), before);
    EXPECT_TRUE(StagedUpdate::newest(StagedUpdate::defaultDirectory())) << "still staged";
    EXPECT_FALSE(zentrol.exited());

    ::kill(zentrol.pid(), SIGTERM);
    EXPECT_EQ(zentrol.endingSignal(), std::nullopt);
}

}  // namespace
}  // namespace zentrol
