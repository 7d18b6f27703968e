// The desktop's application entries, the login item as an autostart entry and
// the widget host folder, against files written by the tests.
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linux/DesktopEntries.h"
#include "platform/linux/DesktopEntryRegistration.h"
#include "platform/linux/KeyFile.h"
#include "platform/linux/LinuxLaunchItems.h"
#include "core/widget/WidgetPlacementFile.h"
#include "core/widget/WidgetSnapshotFile.h"
#include "platform/linux/WidgetHostFolder.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/PipeWaitWatch.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

using test::TempDir;
using test::writeFile;

void writeExecutable(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, "#!/bin/sh\n");
    ::chmod(path.c_str(), 0755);
}

TEST(DesktopEntries, ReadsShownApplicationsAndFindsThemByClassAndProgram)
{
    TempDir dir;
    const std::string bin = dir.file("bin"), user = dir.file("user/applications"), system = dir.file("system/applications");
    writeExecutable(bin + "/gnome-calculator");
    writeExecutable(bin + "/editor");
    writeFile(user + "/org.gnome.Calculator.desktop",
              "[Desktop Entry]\nType=Application\nName=Calculator\nExec=gnome-calculator %U\n");
    writeFile(system + "/org.gnome.Calculator.desktop",
              "[Desktop Entry]\nType=Application\nName=Old Calculator\nExec=gnome-calculator\n");
    writeFile(system + "/editor.desktop", "[Desktop Entry]\nType=Application\nName=Text\\sEditor\nExec=env A=1 editor "
                                          "--new\nStartupWMClass=TextEd\n");
    writeFile(system + "/hidden.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\nExec=x\n");
    writeFile(system + "/link.desktop", "[Desktop Entry]\nType=Link\nName=Web\nURL=https://example.org\n");
    writeFile(system + "/nameless.desktop", "[Desktop Entry]\nType=Application\nExec=x\n");

    const DesktopEntries entries({user, system}, bin);
    ASSERT_EQ(entries.entries().size(), 2u) << "hidden, link and nameless entries are left out; the user's copy wins";
    const auto* calculator = entries.forID("org.gnome.Calculator.desktop");
    ASSERT_NE(calculator, nullptr);
    EXPECT_EQ(calculator->name, "Calculator");
    EXPECT_EQ(calculator->executable, bin + "/gnome-calculator");
    EXPECT_EQ(entries.forWindowClass("gnome-calculator"), calculator) << "by program name";
    EXPECT_EQ(entries.forWindowClass("calculator"), calculator) << "by the id's last part";
    const auto* editor = entries.forWindowClass("texted");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->name, "Text Editor");
    EXPECT_EQ(editor->executable, bin + "/editor") << "env and its assignments are skipped";
    EXPECT_EQ(entries.forExecutable(bin + "/editor"), editor);
    EXPECT_TRUE(entries.executables().contains(bin + "/gnome-calculator"));
    EXPECT_EQ(entries.forWindowClass("firefox"), nullptr);
    EXPECT_EQ(entries.forBundleIdentifier("org.gnome.Calculator"), calculator) << "an id that is the identifier";
    EXPECT_EQ(entries.forBundleIdentifier("com.docker.docker"), nullptr) << "Docker Desktop isn't installed";

    writeExecutable(bin + "/docker-desktop");
    writeFile(system + "/docker-desktop.desktop", "[Desktop Entry]\nType=Application\nName=Docker Desktop\nExec=docker-desktop\n");
    const DesktopEntries withDocker({user, system}, bin);
    const auto* docker = withDocker.forBundleIdentifier("com.docker.docker");
    ASSERT_NE(docker, nullptr);
    EXPECT_EQ(docker->executable, bin + "/docker-desktop");
}

TEST(LoginItem, TheAutostartEntryStartsTheAppWithTheLoginArgument)
{
    TempDir dir;
    const std::string program = "/opt/My \"Apps\"/Zentrol.app/Contents/MacOS/Zentrol";
    XdgAutostartLoginItem item(dir.path(), program);
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    ASSERT_EQ(test::failureOf(item.registerItem()), std::nullopt);
    EXPECT_EQ(item.entryPath(), dir.file("autostart/com.halvora.zentrol.desktop"));
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);

    // What a session reads back from the entry is the program and the flag.
    const auto launch = LinuxLaunchItems::fromDesktopEntry(test::readFile(item.entryPath()), item.entryPath(),
                                                           LaunchItemDomain::userAgents);
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->arguments, (std::vector<std::string>{program, LoginItem::launchArgument}));

    writeFile(item.entryPath(), test::readFile(item.entryPath()) + "X-GNOME-Autostart-enabled=false\n");
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered) << "switched off in the session's settings";
    ASSERT_EQ(test::failureOf(item.unregisterItem()), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(item.entryPath()));
    EXPECT_EQ(test::failureOf(item.unregisterItem()), std::nullopt) << "nothing to remove is no failure";
}

// Something else in the entry's place (a pipe, a link to nothing, a folder)
// reads as no entry without waiting, and turning the item on keeps it beside
// the new entry.
TEST(LoginItem, AnythingElseInTheEntrysPlaceIsReadAsNoneAndKeptWhenTurnedOn)
{
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> damages{
        {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to nothing", [](const std::string& p) { std::filesystem::create_symlink("/nowhere/zentrol-entry", p); }},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
    };
    for (const auto& [name, apply] : damages) {
        SCOPED_TRACE(name);
        TempDir dir;
        XdgAutostartLoginItem item(dir.path(), "/opt/zentrol/Zentrol.app/Contents/MacOS/Zentrol");
        std::filesystem::create_directories(dir.file("autostart"));
        apply(item.entryPath());
        const test::PipeWaitWatch pipeWatch({item.entryPath(), item.entryPath() + ".unreadable"});
        EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
        ASSERT_EQ(test::failureOf(item.registerItem()), std::nullopt);
        EXPECT_EQ(item.status(), LoginItem::Status::enabled);
        EXPECT_TRUE(std::filesystem::is_regular_file(item.entryPath()));
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(item.entryPath() + ".unreadable")))
            << "what stood there is kept";
        EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the entry's place";
    }
}

TEST(DesktopEntryRegistration, RegistersTheProgramForZentrolLinksOnce)
{
    TempDir dir;
    const std::string program = "/opt/z $1/Zentrol.app/Contents/MacOS/Zentrol";
    auto first = DesktopEntryRegistration::ensure(dir.path(), program);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->written);
    EXPECT_FALSE(DesktopEntryRegistration::ensure(dir.path(), program)->written) << "unchanged: not written again";
    const auto elsewhere = DesktopEntryRegistration::ensure(dir.path(), "/usr/bin/zentrol-elsewhere");
    EXPECT_TRUE(elsewhere->written) << "another program";
    EXPECT_EQ(elsewhere->damage, std::nullopt) << "an entry of another copy is Zentrol's own to replace";
    (void)DesktopEntryRegistration::ensure(dir.path(), program);

    const std::string text = test::readFile(DesktopEntryRegistration::entryPath(dir.path()));
    EXPECT_NE(text.find("MimeType=x-scheme-handler/zentrol;\n"), std::string::npos);
    const auto launch = LinuxLaunchItems::fromDesktopEntry(text, "x.desktop", LaunchItemDomain::userAgents);
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->arguments, std::vector<std::string>{program}) << "the link's %u is filled in by the desktop";

    // A plain path stays unquoted, as launchers that split the line on blanks need.
    const std::string plain = "/opt/Zentrol.app/Contents/MacOS/Zentrol";
    EXPECT_NE(DesktopEntryRegistration::entryText(plain).find("\nExec=" + plain + " %u\n"), std::string::npos);
    const auto plainLaunch = LinuxLaunchItems::fromDesktopEntry(DesktopEntryRegistration::entryText(plain), "x.desktop",
                                                                LaunchItemDomain::userAgents);
    ASSERT_TRUE(plainLaunch);
    EXPECT_EQ(plainLaunch->arguments, std::vector<std::string>{plain});
}

// The entry that hands zentrol:// links to the app is rebuilt beside
// anything but an entry of Zentrol's in its place, never over it or through
// it: what stood there is kept as it was, and said.
TEST(DesktopEntryRegistration, AnythingButZentrolsEntryIsKeptAndANewEntryWrittenBesideIt)
{
    const std::string program = "/opt/Zentrol.app/Contents/MacOS/Zentrol";
    const auto another = test::bytesDamage("another program's entry", [](const std::string&) {
        return std::string("[Desktop Entry]\nType=Application\nName=Mail\nExec=/usr/bin/mail %u\n"
                           "MimeType=x-scheme-handler/mailto;\n");
    });
    const auto tooLarge = test::bytesDamage("too large to read", [](const std::string& sound) {
        return sound + "Comment[x]=" + std::string(70 * 1024, 'z') + "\n";  // still Zentrol's, past what is read
    });
    for (const test::FileDamage& damage : test::fileDamages({another, tooLarge})) {
        SCOPED_TRACE(damage.name);
        TempDir dataHome;
        const std::string entry = DesktopEntryRegistration::entryPath(dataHome.path());
        const std::string elsewhere = dataHome.file("applications/elsewhere.desktop");
        ASSERT_TRUE(DesktopEntryRegistration::ensure(dataHome.path(), program));
        ASSERT_EQ(test::readFile(entry), DesktopEntryRegistration::entryText(program));
        damage.apply(entry, elsewhere);
        const auto damaged = test::filesUnder(dataHome.path());

        std::optional<Expected<DesktopEntryRegistration::Outcome, std::string>> ensured;
        {
            const test::PipeWaitWatch pipeWatch({entry, entry + ".unreadable"});
            ensured = DesktopEntryRegistration::ensure(dataHome.path(), program);
            EXPECT_FALSE(pipeWatch.someoneWaited()) << "it waited on the pipe in the entry's place";
        }
        ASSERT_TRUE(*ensured) << ensured->error();
        EXPECT_TRUE((*ensured)->written);
        const bool tooLarge = std::string_view(damage.name) == "too large to read";
        EXPECT_EQ((*ensured)->damage, "Zentrol couldn’t read its desktop entry and is writing a new one." +
                                          std::string(tooLarge ? " The file is too large to read (over 64 KB)." : "") +
                                          " It was kept as “" + entry + ".unreadable”.");

        EXPECT_TRUE(damage.keptAsItWas(entry + ".unreadable", elsewhere)) << "what stood there is kept as it was";
        EXPECT_EQ(test::differences(damaged, test::filesUnder(dataHome.path()), entry), std::vector<std::string>{})
            << "nothing but the entry's place changes";
        ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(entry))) << "a new entry in its place";
        EXPECT_EQ(test::readFile(entry), DesktopEntryRegistration::entryText(program));
        const auto again = DesktopEntryRegistration::ensure(dataHome.path(), program);
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->written) << "the new entry stands: nothing to write again";
        EXPECT_EQ(again->damage, std::nullopt);
    }
}

TEST(WidgetHostFolder, CountsPlacedWidgetsOfLiveProgramsAndAsksForReloads)
{
    TempDir dir;
    WidgetHostFolder host(dir.path());
    auto none = host.currentConfigurations();
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty()) << "no folder: nothing placed";
    const auto before = host.placementsStamp();

    test::ChildProcess program({"sleep", "300"});
    ASSERT_TRUE(program.started());
    writeFile(host.folder() + "/a.json",
              R"({"kind":"com.halvora.zentrol.overview","family":"small","pid":)" + std::to_string(program.pid()) + "}");
    const std::string ended = std::to_string(test::pidNoProcessHolds());
    writeFile(host.folder() + "/b.json",
              R"({"kind":"com.halvora.zentrol.overview","family":"large","pid":)" + ended + "}");
    writeFile(host.folder() + "/c.json", "not json");
    writeFile(host.folder() + "/d.json", R"({"kind":"other.widget"})");
    auto placed = host.currentConfigurations();
    ASSERT_TRUE(placed);
    std::sort(placed->begin(), placed->end(), [](const auto& x, const auto& y) { return x.kind < y.kind; });
    EXPECT_EQ(*placed, (std::vector<WidgetConfiguration>{{"com.halvora.zentrol.overview", "small"}, {"other.widget", ""}}))
        << "a widget of a program that ended is not counted; damaged entries are skipped";

    // What the widget program writes reads back; its removal changes the stamp.
    const WidgetPlacement own{"com.halvora.zentrol.overview", "large", program.pid()};
    ASSERT_TRUE(WidgetPlacementFile::write(dir.path(), own));
    const auto written = host.placementsStamp();
    EXPECT_NE(written, before);
    EXPECT_EQ(WidgetPlacementFile::decode(test::readFile(WidgetPlacementFile::path(dir.path(), own))), own);
    EXPECT_EQ(host.currentConfigurations()->size(), 3u);
    WidgetPlacementFile::remove(dir.path(), own);
    EXPECT_NE(host.placementsStamp(), written) << "a removed entry changes the stamp";
    EXPECT_EQ(host.currentConfigurations()->size(), 2u);

    // A reload is asked for beside the snapshot, where the widget program watches.
    const std::string request = dir.file(std::string(WidgetSnapshotFile::reloadRequestName));
    host.reloadAllTimelines();
    struct stat first {};
    ASSERT_EQ(::stat(request.c_str(), &first), 0);
    host.reloadAllTimelines();
    struct stat second {};
    ASSERT_EQ(::stat(request.c_str(), &second), 0);
    EXPECT_NE(first.st_ino, second.st_ino) << "each request replaces the file";
}

}  // namespace
}  // namespace zentrol
