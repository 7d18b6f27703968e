// Installing a staged update at launch, on a small bundle of its own: the
// archive is verified again, swapped in whole, kept until the new start
// succeeds, rolled back when it never does, and refused without touching the
// installed bundle when anything about it is wrong.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core/common/PlistValue.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/sim/StagedUpdate.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestAppcast.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;

PlistValue::Dictionary info(const std::string& version, const std::string& key,
                            const std::string& identifier = "com.halvora.zentrol")
{
    PlistValue::Dictionary d;
    d["CFBundleIdentifier"] = PlistValue::string(identifier);
    d["CFBundleExecutable"] = PlistValue::string("Zentrol");
    d["CFBundleShortVersionString"] = PlistValue::string(version);
    d["CFBundleVersion"] = PlistValue::string(version);
    d["UEPublicEDKey"] = PlistValue::string(key);
    return d;
}

// A bundle whose program says which version it is.
void makeBundle(const std::string& bundle, const PlistValue::Dictionary& plist)
{
    fs::create_directories(bundle + "/Contents/MacOS");
    test::writeFile(bundle + "/Contents/Info.plist", PlistValue::dictionary(plist).toXML());
    const std::string program = bundle + "/Contents/MacOS/Zentrol";
    test::writeFile(program, "#!/bin/sh\necho " + *plist.at("CFBundleVersion").asString() + "\n");
    ::chmod(program.c_str(), 0755);
}

std::string installedVersion(const std::string& bundle)
{
    const auto parsed = PlistValue::parse(test::readFile(bundle + "/Contents/Info.plist"));
    if (!parsed || !parsed->asDictionary()) return "";
    const auto* version = parsed->find("CFBundleVersion");
    return version && version->asString() ? *version->asString() : "";
}

struct InstallRig {
    test::TempDir dir;
    test::SigningKey key;
    std::string bundle = dir.file("Applications/Zentrol.app");
    std::string staging = dir.file("support/Updates");

    InstallRig() { makeBundle(bundle, info("100", key.publicBase64())); }

    StagedUpdateInstaller installer() const
    {
        return StagedUpdateInstaller({bundle + "/Contents/MacOS/Zentrol", staging, running(),
                                      &LinuxToolRunner::shared()});
    }
    PlistValue::Dictionary running() const
    {
        return *PlistValue::parse(test::readFile(bundle + "/Contents/Info.plist"))->asDictionary();
    }
    // A compressed archive of a bundle with `plist`, as the maker ships it.
    std::string archive(const PlistValue::Dictionary& plist) const
    {
        const std::string source = dir.file("source-" + *plist.at("CFBundleVersion").asString());
        makeBundle(source + "/Zentrol.app", plist);
        const std::string file = source + ".tar.gz";
        ToolRequest tar;
        tar.path = "/bin/tar";
        tar.arguments = {"-czf", file, "-C", source, "Zentrol.app"};
        EXPECT_TRUE(LinuxToolRunner::shared().run(tar).succeeded());
        return test::readFile(file);
    }
    // What the framework leaves after a verified download.
    std::string stage(const std::string& version, const std::string& bytes, const std::string& signature) const
    {
        const std::string folder = staging + "/" + version;
        fs::create_directories(folder);
        test::writeFile(folder + "/Zentrol-" + version + ".tar.gz", bytes);
        UpdateItem item{"Version " + version, version, version, "https://h/Zentrol-" + version + ".tar.gz",
                        bytes.size(), signature, std::nullopt};
        EXPECT_TRUE(StagedUpdate::writeManifest(folder, item, "Zentrol-" + version + ".tar.gz"));
        return folder;
    }
};

TEST(StagedUpdateInstaller, InstallsAtLaunchAndRemovesTheOldBundleOnceTheNewOneStarted)
{
    if (!test::onPath("tar")) GTEST_SKIP() << "needs tar";
    InstallRig rig;
    EXPECT_EQ(rig.installer().atLaunch().outcome, StagedUpdateInstaller::Outcome::nothingToDo);
    const std::string bytes = rig.archive(info("200", rig.key.publicBase64()));
    const std::string staged = rig.stage("200", bytes, rig.key.sign(bytes));

    const auto installed = rig.installer().atLaunch();
    ASSERT_EQ(installed.outcome, StagedUpdateInstaller::Outcome::installed) << installed.message.value_or("");
    EXPECT_EQ(installed.executable, rig.bundle + "/Contents/MacOS/Zentrol");
    EXPECT_EQ(installedVersion(rig.bundle), "200");
    EXPECT_EQ(test::readFile(installed.executable), "#!/bin/sh\necho 200\n");
    EXPECT_FALSE(fs::exists(staged)) << "the staged update is used up";
    const std::string previous = rig.bundle + ".previous";
    EXPECT_EQ(installedVersion(previous + "/Zentrol.app"), "100") << "the old bundle stays until the new one started";

    // The new start: it reports success once it is up.
    auto newStart = rig.installer();
    EXPECT_EQ(newStart.atLaunch().outcome, StagedUpdateInstaller::Outcome::awaitingSuccess);
    EXPECT_TRUE(fs::exists(previous));
    newStart.launchSucceeded();
    EXPECT_FALSE(fs::exists(previous)) << "then the old files go";
    EXPECT_FALSE(fs::exists(rig.staging + "/install.json"));
    EXPECT_EQ(rig.installer().atLaunch().outcome, StagedUpdateInstaller::Outcome::nothingToDo);
    EXPECT_EQ(installedVersion(rig.bundle), "200");
}

TEST(StagedUpdateInstaller, ANewStartThatNeverSucceededIsRolledBack)
{
    if (!test::onPath("tar")) GTEST_SKIP() << "needs tar";
    InstallRig rig;
    const std::string bytes = rig.archive(info("200", rig.key.publicBase64()));
    rig.stage("200", bytes, rig.key.sign(bytes));
    ASSERT_EQ(rig.installer().atLaunch().outcome, StagedUpdateInstaller::Outcome::installed);
    EXPECT_EQ(rig.installer().atLaunch().outcome, StagedUpdateInstaller::Outcome::awaitingSuccess);
    // That start ended before it was up: the launch after it puts the old bundle back.
    const auto back = rig.installer().atLaunch();
    EXPECT_EQ(back.outcome, StagedUpdateInstaller::Outcome::rolledBack);
    EXPECT_EQ(back.executable, rig.bundle + "/Contents/MacOS/Zentrol");
    EXPECT_EQ(installedVersion(rig.bundle), "100");
    EXPECT_EQ(test::readFile(rig.bundle + "/Contents/MacOS/Zentrol"), "#!/bin/sh\necho 100\n");
    EXPECT_FALSE(fs::exists(rig.bundle + ".previous"));
    EXPECT_EQ(rig.installer().atLaunch().outcome, StagedUpdateInstaller::Outcome::nothingToDo);
}

// A staged update that fails any check is removed, says why, and leaves the
// installed bundle exactly as it was.
TEST(StagedUpdateInstaller, ABrokenStagedUpdateLeavesTheInstalledBundleAlone)
{
    if (!test::onPath("tar")) GTEST_SKIP() << "needs tar";
    const struct Case {
        const char* name;
        std::function<void(const InstallRig&)> stage;
        const char* message;
    } cases[] = {
        {"changed after it was verified",
         [](const InstallRig& r) {
             const std::string bytes = r.archive(info("200", r.key.publicBase64()));
             const std::string folder = r.stage("200", bytes, r.key.sign(bytes));
             std::string tampered = bytes;
             tampered[tampered.size() / 2] ^= 0x20;
             test::writeFile(folder + "/Zentrol-200.tar.gz", tampered);
         },
         "The update to Zentrol 200 is improperly signed and was not installed."},
        {"signed by another key",
         [](const InstallRig& r) {
             const test::SigningKey other;
             const std::string bytes = r.archive(info("200", r.key.publicBase64()));
             r.stage("200", bytes, other.sign(bytes));
         },
         "The update to Zentrol 200 is improperly signed and was not installed."},
        {"not newer",
         [](const InstallRig& r) {
             const std::string bytes = r.archive(info("90", r.key.publicBase64()));
             r.stage("90", bytes, r.key.sign(bytes));
         },
         "Zentrol 90 isn’t newer than this version."},
        {"not an archive",
         [](const InstallRig& r) {
             const std::string bytes = "not a tar file";
             r.stage("200", bytes, r.key.sign(bytes));
         },
         "The update to Zentrol 200 couldn’t be unpacked."},
        {"another app",
         [](const InstallRig& r) {
             const std::string bytes = r.archive(info("200", r.key.publicBase64(), "com.example.other"));
             r.stage("200", bytes, r.key.sign(bytes));
         },
         "The update to Zentrol 200 isn’t a build of this app."},
        {"a version other than the feed named",
         [](const InstallRig& r) {
             const std::string bytes = r.archive(info("300", r.key.publicBase64()));
             r.stage("200", bytes, r.key.sign(bytes));
         },
         "The update to Zentrol 200 isn’t a build of this app."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallRig rig;
        c.stage(rig);
        const auto result = rig.installer().atLaunch();
        EXPECT_EQ(result.outcome, StagedUpdateInstaller::Outcome::discarded);
        EXPECT_EQ(result.message.value_or(""), c.message);
        EXPECT_EQ(installedVersion(rig.bundle), "100");
        EXPECT_EQ(test::readFile(rig.bundle + "/Contents/MacOS/Zentrol"), "#!/bin/sh\necho 100\n");
        EXPECT_FALSE(fs::exists(rig.bundle + ".update")) << "nothing unpacked is left beside it";
        EXPECT_TRUE(fs::is_empty(rig.staging)) << "the broken update is removed";
        EXPECT_EQ(rig.installer().atLaunch().outcome, StagedUpdateInstaller::Outcome::nothingToDo);
    }
}

TEST(StagedUpdateInstaller, ACopyInItsBuildFolderLeavesTheStagedUpdateWhereItIs)
{
    InstallRig rig;
    test::writeFile(rig.dir.file("Applications/CMakeCache.txt"), "# the build folder\n");
    const std::string bytes = rig.archive(info("200", rig.key.publicBase64()));
    const std::string staged = rig.stage("200", bytes, rig.key.sign(bytes));
    const auto result = rig.installer().atLaunch();
    EXPECT_EQ(result.outcome, StagedUpdateInstaller::Outcome::cannotReplace);
    EXPECT_EQ(result.message.value_or(""), "This copy of Zentrol runs from a build folder, so it can’t replace itself.");
    EXPECT_TRUE(fs::exists(staged));
    EXPECT_EQ(installedVersion(rig.bundle), "100");
    EXPECT_EQ(StagedUpdateInstaller::cannotReplaceReason(rig.dir.file("zentrol")),
              "This copy of Zentrol isn’t an installed app bundle, so it can’t replace itself.");
}

}  // namespace
}  // namespace zentrol
