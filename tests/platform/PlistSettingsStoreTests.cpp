#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/PipeWaitWatch.h"
#include "tests/support/TestSupport.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "platform/linux/PlistSettingsStore.h"

namespace zentrol {
namespace {

using test::TempDir;

TEST(PlistSettingsStore, EveryTypeSurvivesAReopen)
{
    TempDir dir;
    const auto path = dir.file("config/Zentrol/domain.plist");
    {
        PlistSettingsStore store(path);
        EXPECT_TRUE(store.setBool("b", true));
        EXPECT_TRUE(store.setInteger("i", 1));
        EXPECT_TRUE(store.setDouble("r", 2.5));
        EXPECT_TRUE(store.setString("s", "text"));
        EXPECT_TRUE(store.setData("d", "{\"a\":1}"));
        EXPECT_TRUE(store.set("t", PlistValue::date(Date::fromTimeIntervalSince1970(1'700'000'000.5))));
        EXPECT_TRUE(store.set("a", PlistValue::array({PlistValue::string("x")})));
        EXPECT_TRUE(store.set("m", PlistValue::dictionary({{"k", PlistValue::integer(3)}})));
    }
    PlistSettingsStore store(path);
    EXPECT_EQ(store.object("b")->type(), PlistValue::Type::boolean);
    EXPECT_EQ(store.object("i")->type(), PlistValue::Type::integer) << "a stored integer never becomes a Bool";
    EXPECT_FALSE(store.exactBool("i"));
    EXPECT_EQ(store.exactInteger("i"), 1);
    EXPECT_EQ(store.object("r")->asReal(), 2.5);
    EXPECT_EQ(store.stringValue("s"), "text");
    EXPECT_EQ(store.dataValue("d"), "{\"a\":1}");
    EXPECT_NEAR(store.object("t")->asDate()->timeIntervalSince1970(), 1'700'000'000.5, 1e-6);
    EXPECT_EQ(*store.object("a"), PlistValue::array({PlistValue::string("x")}));
    EXPECT_EQ(store.object("m")->find("k")->asInteger(), 3);
}

TEST(PlistSettingsStore, StringsThatAreNotUTF8NeverCostTheOtherSettings)
{
    TempDir dir;
    const auto path = dir.file("com.halvora.zentrol.plist");
    {
        PlistSettingsStore store(path);
        ASSERT_TRUE(store.setString("zentrol.test.before", "kept"));
        ASSERT_TRUE(store.setString("zentrol.test.path", "/home/u/caf\xe9.txt"));
        ASSERT_TRUE(store.setString("zentrol.test.byte", "\xff"));
        ASSERT_TRUE(store.setInteger("zentrol.test.after", 42));
    }
    PlistSettingsStore reopened(path);
    EXPECT_FALSE(reopened.quarantinedFile()) << "the file stayed readable";
    EXPECT_EQ(reopened.stringValue("zentrol.test.before"), "kept");
    EXPECT_EQ(reopened.stringValue("zentrol.test.path"), "/home/u/caf\xEF\xBF\xBD.txt") << "whole, not cut short";
    EXPECT_EQ(reopened.stringValue("zentrol.test.byte"), "\xEF\xBF\xBD");
    EXPECT_EQ(reopened.integerValue("zentrol.test.after"), 42);
}

TEST(PlistSettingsStore, LenientReadersConvertLikeUserDefaults)
{
    InMemorySettingsStore store({{"i", PlistValue::integer(2)},
                                 {"r", PlistValue::real(2.9)},
                                 {"yes", PlistValue::string("YES")},
                                 {"no", PlistValue::string("NO")},
                                 {"n", PlistValue::string("5")}});
    EXPECT_TRUE(store.boolValue("i"));
    EXPECT_TRUE(store.boolValue("yes"));
    EXPECT_FALSE(store.boolValue("no"));
    EXPECT_FALSE(store.boolValue("missing"));
    EXPECT_EQ(store.integerValue("r"), 2);
    EXPECT_EQ(store.integerValue("n"), 5);
    EXPECT_EQ(store.doubleValue("i"), 2.0);
    EXPECT_EQ(store.stringValue("i"), "2");
    EXPECT_EQ(store.exactNumber("i"), 2.0);
    EXPECT_FALSE(store.dataValue("yes"));
}

TEST(PlistSettingsStore, LaunchArgumentsAreAReadOnlyLayerAbove)
{
    TempDir dir;
    const auto path = dir.file("d.plist");
    {
        PlistSettingsStore writer(path);
        writer.setInteger("zentrol.samplingInterval", 1);
    }
    PlistSettingsStore store(path, {"-zentrol.samplingInterval", "5", "--flag", "-HalvoraSnapshots", "YES", "-dangling"});
    EXPECT_EQ(store.integerValue("zentrol.samplingInterval"), 5);
    EXPECT_TRUE(store.boolValue("HalvoraSnapshots"));
    EXPECT_FALSE(store.object("-flag"));
    EXPECT_FALSE(store.object("dangling"));
    store.setInteger("zentrol.samplingInterval", 2);
    EXPECT_EQ(store.integerValue("zentrol.samplingInterval"), 5) << "the argument still wins";
    PlistSettingsStore plain(path);
    EXPECT_EQ(plain.integerValue("zentrol.samplingInterval"), 2) << "the stored value changed underneath";
}

TEST(PlistSettingsStore, TwoProcessesNeverLoseEachOthersKeys)
{
    TempDir dir;
    const auto path = dir.file("d.plist");
    PlistSettingsStore a(path);
    PlistSettingsStore b(path);
    a.setInteger("a", 1);
    b.setInteger("b", 2);  // b never saw "a"; the locked read-modify-write keeps it
    PlistSettingsStore check(path);
    EXPECT_EQ(check.exactInteger("a"), 1);
    EXPECT_EQ(check.exactInteger("b"), 2);
}

TEST(PlistSettingsStore, ChangesFromAnotherProcessReachObservers)
{
    TempDir dir;
    const auto path = dir.file("d.plist");
    PlistSettingsStore store(path);
    store.setInteger("x", 1);
    std::vector<std::string> heard;
    store.addObserver([&](const std::string& key) { heard.push_back(key); });
    const int fd = store.watchDescriptor();
    ASSERT_GE(fd, 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PlistSettingsStore other(path);
        other.setInteger("x", 7);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    store.handleWatchEvents();
    EXPECT_EQ(store.exactInteger("x"), 7);
    EXPECT_EQ(heard, std::vector<std::string>{"x"});
}

TEST(PlistSettingsStore, ObserversHearOwnChangesOnlyWhenTheValueChanges)
{
    TempDir dir;
    PlistSettingsStore store(dir.file("d.plist"));
    std::vector<std::string> heard;
    const int token = store.addObserver([&](const std::string& key) { heard.push_back(key); });
    store.setInteger("k", 1);
    store.setInteger("k", 1);
    store.remove("k");
    store.removeObserver(token);
    store.setInteger("k", 2);
    EXPECT_EQ(heard, (std::vector<std::string>{"k", "k"}));
}

TEST(PlistSettingsStore, AnUnreadableFileStaysUntilAWriteKeepsItAside)
{
    TempDir dir;
    const auto path = dir.file("d.plist");
    test::writeFile(path, "not a property list");
    ::chmod(path.c_str(), 0640);
    PlistSettingsStore store(path);
    EXPECT_FALSE(store.object("anything"));
    EXPECT_TRUE(store.isUnreadable());
    EXPECT_FALSE(store.quarantinedFile()) << "reading alone leaves the file where it is";
    EXPECT_EQ(test::readFile(path), "not a property list");
    EXPECT_EQ(store.damageSentence(), "Zentrol couldn’t read its settings file “" + path +
                                          "” and is using the default settings. It was left as it is.");

    EXPECT_TRUE(store.setBool("fresh", true));
    ASSERT_TRUE(store.quarantinedFile());
    EXPECT_EQ(*store.quarantinedFile(), path + ".unreadable");
    EXPECT_EQ(test::readFile(*store.quarantinedFile()), "not a property list");
    struct stat st{};
    ASSERT_EQ(::stat(store.quarantinedFile()->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "kept with its mode";
    EXPECT_EQ(store.damageSentence(), "Zentrol couldn’t read its settings file and is using the default settings. "
                                      "It was kept as “" + path + ".unreadable”.");
    EXPECT_EQ(PlistSettingsStore(path).exactBool("fresh"), true);

    // A second damaged file never takes the first one's place.
    test::writeFile(path, "damaged again");
    PlistSettingsStore again(path);
    EXPECT_TRUE(again.setBool("fresh", true));
    EXPECT_EQ(again.quarantinedFile(), path + ".unreadable-2");
    EXPECT_EQ(test::readFile(path + ".unreadable"), "not a property list");
    EXPECT_EQ(test::readFile(path + ".unreadable-2"), "damaged again");
}

// A file past the cap is not read at all, and the sentence says why, both
// while it is left in place and once a write has kept it aside.
TEST(PlistSettingsStore, AFileTooLargeToReadIsSaidToBeSo)
{
    TempDir dir;
    const auto path = dir.file("d.plist");
    constexpr uintmax_t cap = 64ull << 20;
    test::writeFile(path, "");
    std::filesystem::resize_file(path, cap + 1);
    const std::string why = " The file is too large to read (over 64 MB).";
    PlistSettingsStore store(path);
    EXPECT_TRUE(store.isUnreadable());
    EXPECT_EQ(store.damageSentence(), "Zentrol couldn’t read its settings file “" + path +
                                          "” and is using the default settings." + why + " It was left as it is.");
    EXPECT_TRUE(store.setBool("fresh", true));
    ASSERT_EQ(store.quarantinedFile(), path + ".unreadable");
    EXPECT_EQ(std::filesystem::file_size(path + ".unreadable"), cap + 1);
    EXPECT_EQ(store.damageSentence(), "Zentrol couldn’t read its settings file and is using the default settings." +
                                          why + " It was kept as “" + path + ".unreadable”.");

    // A file just at the cap is read, and says only that it is damaged.
    test::writeFile(path, "");
    std::filesystem::resize_file(path, cap);
    EXPECT_EQ(PlistSettingsStore(path).damageSentence(), "Zentrol couldn’t read its settings file “" + path +
                                                             "” and is using the default settings. It was left as it is.");
}

// A folder or a pipe in the file's place is read as damage without waiting
// on the pipe for a writer, and kept as it is at the first write.
TEST(PlistSettingsStore, AFolderOrAPipeInThePlaceOfTheFileIsKeptAsideAtTheFirstWrite)
{
    for (const test::FileDamage& c : {test::folderInItsPlace(), test::pipeInItsPlace()}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto path = dir.file("d.plist");
        c.apply(path, dir.file("elsewhere"));
        const test::PipeWaitWatch pipeWatch({path, path + ".unreadable"});
        PlistSettingsStore store(path);
        EXPECT_TRUE(store.isUnreadable());
        EXPECT_TRUE(store.setBool("fresh", true));
        EXPECT_TRUE(c.keptAsItWas(path + ".unreadable", dir.file("elsewhere")));
        EXPECT_EQ(PlistSettingsStore(path).exactBool("fresh"), true);
        EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the file's place";
    }
}

TEST(PlistSettingsStore, ACrashMidWriteLeavesTheOldFileWhole)
{
    TempDir dir;
    const auto path = dir.file("d.plist");
    {
        PlistSettingsStore store(path);
        store.setString("keep", "me");
    }
    const std::string huge(48 << 20, 'z');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PlistSettingsStore store(path);
            store.setData("huge", huge);
            ::_exit(0);
        }
        ::usleep(3000 * (attempt + 1));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        PlistSettingsStore reopened(path);
        EXPECT_FALSE(reopened.quarantinedFile()) << "the file must always parse";
        EXPECT_EQ(reopened.stringValue("keep"), "me");
        reopened.remove("huge");
    }
}

TEST(PlistSettingsStore, AWriteThatFailsIsReportedAppliesHereAndGoesWithTheNextThatWorks)
{
    TempDir dir;
    const auto path = dir.file("d.plist");
    PlistSettingsStore(path).setInteger("a", 1);
    // A file-size limit makes the write fail the way a full disk does (root included).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        PlistSettingsStore store(path);
        std::vector<std::optional<std::string>> told;
        store.setSaveWatcher([&](const std::optional<std::string>& failure) { told.push_back(failure); });
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit{4096, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool reported = !store.setData("big", std::string(100000, 'x')) && !store.lastError().empty();
        const bool applied = store.object("big") && store.exactInteger("a") == 1;
        const bool toldOnce = !store.setInteger("b", 2) && told.size() == 1 && told[0] &&
                              told[0]->starts_with("Zentrol couldn’t save its settings: ") &&
                              told[0]->ends_with(" Your changes apply until Zentrol quits.") &&
                              store.saveFailure() == told[0];
        PlistSettingsStore beside(path);
        const bool fileUnchanged = !beside.object("big") && !beside.object("b");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        const bool written = store.setInteger("c", 3) && told.size() == 2 && !told[1] && !store.saveFailure();
        PlistSettingsStore after(path);
        const bool withTheEarlier = after.object("big") && after.exactInteger("b") == 2 && after.exactInteger("c") == 3;
        ::_exit(reported && applied && toldOnce && fileUnchanged && written && withTheEarlier ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    PlistSettingsStore reopened(path);
    EXPECT_EQ(reopened.exactInteger("a"), 1);
    EXPECT_EQ(reopened.exactInteger("c"), 3);
}

// The lock beside the file holds nothing: whatever stands in its place (a
// pipe, a link, a folder) is never waited on, followed or written through;
// it is set aside and a lock of its own taken.
TEST(PlistSettingsStore, ALockPlaceHoldingSomethingElseIsSetAsideAndTheChangeWritten)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& lock, const std::string& elsewhere)> apply;
    };
    const std::vector<Case> cases{
        {"a pipe", [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
        {"a link to nothing", [](const std::string& lock, const std::string& elsewhere) {
             ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
         }},
        {"a folder", [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("d.plist");
        const std::string lock = dir.file(".d.plist.lock");
        const std::string elsewhere = dir.file("elsewhere");
        c.apply(lock, elsewhere);
        const test::PipeWaitWatch pipeWatch({lock, lock + ".unreadable"});
        PlistSettingsStore store(path);
        EXPECT_TRUE(store.setInteger("a", 1)) << store.lastError();
        EXPECT_EQ(PlistSettingsStore(path).exactInteger("a"), 1);
        struct stat st{};
        EXPECT_TRUE(::lstat(lock.c_str(), &st) == 0 && S_ISREG(st.st_mode)) << "a lock of its own";
        EXPECT_EQ(::lstat((lock + ".unreadable").c_str(), &st), 0) << "what stood there is kept";
        EXPECT_NE(::lstat(elsewhere.c_str(), &st), 0) << "the link was not followed";
        EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the lock's place";
    }
}

// The settings held by a running store, as a program that has used them holds them.
PlistValue::Dictionary heldSettings()
{
    return {{"onboardingShown", PlistValue::boolean(true)},
            {"zentrol.samplingInterval", PlistValue::real(2)},
            {"zentrol.alertRules", PlistValue::data("{\"version\":2}")},
            {"zentrol.units.cpu", PlistValue::string("perCore")}};
}

// A store that holds those settings, written to its file.
struct StoreHoldingSettings {
    TempDir dir;
    std::string path = dir.file("d.plist");
    PlistSettingsStore store{path};
    StoreHoldingSettings()
    {
        for (const auto& [key, value] : heldSettings()) EXPECT_TRUE(store.set(key, value));
    }
};

// Damage that stands in the file's place while a store runs on it.
struct DamageUnderTheStore {
    const char* name;
    std::function<void(const std::string& path)> apply;
    bool folder = false;
};

const std::vector<DamageUnderTheStore>& damagesUnderTheStore()
{
    static const std::vector<DamageUnderTheStore> all{
        {"random bytes", [](const std::string& p) { test::writeFile(p, std::string("\x9c\x01\xffnot a plist\x00\x13", 16)); }},
        {"a pipe", [](const std::string& p) {
             std::filesystem::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         }},
        {"a folder", [](const std::string& p) {
             std::filesystem::remove(p);
             ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
         }, true},
        {"a link to nothing", [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_symlink("/nowhere/zentrol-settings", p);
         }},
    };
    return all;
}

// A file replaced under the running store: the next change keeps what stood
// there and writes every setting the store holds, not only the one changed,
// and the damage is told as a launch tells it, saying the settings it had
// are in use.
TEST(PlistSettingsStore, AFileDamagedUnderTheStoreCostsNoneOfTheSettingsItHolds)
{
    for (const auto& damage : damagesUnderTheStore()) {
        SCOPED_TRACE(damage.name);
        StoreHoldingSettings held;
        PlistSettingsStore& store = held.store;
        const std::string& path = held.path;
        std::vector<std::string> told;
        store.setDamageWatcher([&](const std::string& sentence) { told.push_back(sentence); });
        damage.apply(path);

        EXPECT_TRUE(store.setBool("zentrol.energyGuard", false)) << store.lastError();
        const std::string keptAs = path + ".unreadable";
        const std::string sentence = "Zentrol couldn’t read its settings file and is using the settings it had. It was "
                                     "kept as “" + keptAs + "”.";
        EXPECT_EQ(store.damageSentence(), sentence);
        EXPECT_EQ(told, std::vector<std::string>{sentence}) << "told once, as it was kept";
        std::error_code error;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(keptAs, error))) << "what stood there is kept";
        if (damage.folder) {
            EXPECT_TRUE(std::filesystem::is_directory(keptAs));
        }
        auto expected = heldSettings();
        expected.insert_or_assign("zentrol.energyGuard", PlistValue::boolean(false));
        PlistSettingsStore reopened(path);
        EXPECT_FALSE(reopened.isUnreadable());
        for (const auto& [key, value] : expected) EXPECT_EQ(reopened.object(key), value) << key;
        EXPECT_EQ(reopened.storedKeys().size(), expected.size());
        EXPECT_EQ(store.storedKeys().size(), expected.size()) << "and the store still holds them";
    }
}

// The file watch finds the damage before any change: what the store holds
// is written back at once, so a quit before the next change loses nothing.
TEST(PlistSettingsStore, DamageTheWatchFindsIsReplacedWithTheHeldSettingsAtOnce)
{
    for (const auto& damage : damagesUnderTheStore()) {
        SCOPED_TRACE(damage.name);
        StoreHoldingSettings held;
        PlistSettingsStore& store = held.store;
        const std::string& path = held.path;
        std::vector<std::string> heard;
        store.addObserver([&](const std::string& key) { heard.push_back(key); });
        const int fd = store.watchDescriptor();
        ASSERT_GE(fd, 0);
        damage.apply(path);
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1);
        store.handleWatchEvents();

        EXPECT_TRUE(heard.empty()) << "no setting changed for the program";
        PlistSettingsStore reopened(path);
        EXPECT_FALSE(reopened.isUnreadable());
        for (const auto& [key, value] : heldSettings()) EXPECT_EQ(reopened.object(key), value) << key;
        EXPECT_EQ(store.quarantinedFile(), path + ".unreadable");
    }
}

// A launch that can't read the file has nothing of its own: it says it uses
// the defaults, and its first write holds only what it wrote.
TEST(PlistSettingsStore, AStoreThatNeverReadTheFileSaysItUsesTheDefaults)
{
    TempDir dir;
    const auto path = dir.file("d.plist");
    test::writeFile(path, "damaged before the launch");
    PlistSettingsStore store(path);
    std::vector<std::string> told;
    store.setDamageWatcher([&](const std::string& sentence) { told.push_back(sentence); });
    ASSERT_TRUE(store.setBool("onboardingShown", true));
    const std::string sentence = "Zentrol couldn’t read its settings file and is using the default settings. It was "
                                 "kept as “" + path + ".unreadable”.";
    EXPECT_EQ(store.damageSentence(), sentence);
    EXPECT_EQ(told, std::vector<std::string>{sentence});
    EXPECT_EQ(PlistSettingsStore(path).storedKeys(), std::vector<std::string>{"onboardingShown"});
}

// The user's own link to their file elsewhere, plain, through another link
// or relative: a write replaces the file it leads to, never the link.
TEST(PlistSettingsStore, AWriteThroughTheUsersLinkWritesItsTargetAndKeepsTheLink)
{
    struct Case {
        const char* name;
        // Makes the link at `link` to the file at `target`, within `dir`.
        std::function<void(const TempDir& dir, const std::string& link, const std::string& target)> link;
    };
    const std::vector<Case> cases{
        {"a plain link", [](const TempDir&, const std::string& link, const std::string& target) {
             std::filesystem::create_symlink(target, link);
         }},
        {"a chain of links", [](const TempDir& dir, const std::string& link, const std::string& target) {
             std::filesystem::create_symlink(target, dir.file("dotfiles/current.plist"));
             std::filesystem::create_symlink(dir.file("dotfiles/current.plist"), link);
         }},
        {"a relative link", [](const TempDir&, const std::string& link, const std::string&) {
             std::filesystem::create_symlink("../dotfiles/settings.plist", link);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("dotfiles/settings.plist");
        const std::string link = dir.file("config/com.halvora.zentrol.plist");
        std::filesystem::create_directories(dir.file("dotfiles"));
        std::filesystem::create_directories(dir.file("config"));
        {
            PlistSettingsStore(target).setString("zentrol.units.cpu", "perCore");
        }
        std::filesystem::remove(dir.file("dotfiles/.settings.plist.lock"));
        ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        c.link(dir, link, target);

        PlistSettingsStore store(link);
        EXPECT_EQ(store.stringValue("zentrol.units.cpu"), "perCore");
        EXPECT_TRUE(store.setBool("zentrol.energyGuard", false)) << store.lastError();
        EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays";
        const PlistSettingsStore written(target);
        EXPECT_EQ(written.exactBool("zentrol.energyGuard"), false) << "its target took the change";
        EXPECT_EQ(written.stringValue("zentrol.units.cpu"), "perCore");
        EXPECT_EQ(AtomicFile::modeOf(target), 0640) << "with its mode";
        for (const auto& entry : std::filesystem::directory_iterator(dir.file("dotfiles")))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".settings.plist.tmp-")) << entry.path();
    }
}

// The user's own link to a file another user owns: nothing is replaced,
// neither the link nor the file; the change applies in this process and the
// write is said to have failed, naming the file.
TEST(PlistSettingsStore, ALinkToAnotherUsersFileIsNeitherReplacedNorWrittenThrough)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: the test gives a file to another user";
    TempDir dir;
    const std::string target = dir.file("shared/settings.plist");
    const std::string link = dir.file("config/com.halvora.zentrol.plist");
    std::filesystem::create_directories(dir.file("shared"));
    std::filesystem::create_directories(dir.file("config"));
    {
        PlistSettingsStore(target).setString("zentrol.units.cpu", "perCore");
    }
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0) << "the user nobody's";
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const std::string before = test::readFile(target);
    std::filesystem::create_symlink(target, link);

    PlistSettingsStore store(link);
    std::vector<std::optional<std::string>> told;
    store.setSaveWatcher([&](const std::optional<std::string>& failure) { told.push_back(failure); });
    EXPECT_EQ(store.stringValue("zentrol.units.cpu"), "perCore");
    EXPECT_FALSE(store.setBool("zentrol.energyGuard", false));
    EXPECT_FALSE(store.setInteger("zentrol.samplingInterval", 5));
    EXPECT_EQ(store.exactBool("zentrol.energyGuard"), false) << "the change applies until the program quits";
    EXPECT_EQ(store.exactInteger("zentrol.samplingInterval"), 5);
    const std::string sentence = "Zentrol couldn’t save its settings: you don’t have permission to write to “" + target +
                                 "”. Your changes apply until Zentrol quits.";
    EXPECT_EQ(told, (std::vector<std::optional<std::string>>{sentence})) << "said once";
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << "the link stays";
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    EXPECT_EQ(test::readFile(target), before) << "its target stays as it was";
    struct stat st{};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_FALSE(std::filesystem::exists(link + ".unreadable"));
}

TEST(PlistSettingsStore, TheSettingsFileLivesInTheConfigFolder)
{
    test::ScopedZentrolHome home;
    PlistSettingsStore store(ZentrolPaths::settingsFile());
    ASSERT_TRUE(store.setBool("zentrol.showDockIcon", false));
    EXPECT_FALSE(test::readFile(home.path() + "/config/Zentrol/com.halvora.zentrol.plist").empty());
}

}  // namespace
}  // namespace zentrol
