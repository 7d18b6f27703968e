#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "core/cli/ZentrolCLIInstall.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

namespace fs = std::filesystem;
using Install = ZentrolCLIInstall;

// A link folder of its own, an app in /Applications and one elsewhere.
struct ZentrolCLIInstallLinks : ::testing::Test {
    test::TempDir dir;
    std::string folder = dir.file("bin");
    std::string link = dir.file("bin/zentrol");
    std::string target = dir.file("Applications/Zentrol.app/Contents/Helpers/zentrol");
    std::string old = dir.file("Volumes/Old/Zentrol.app/Contents/Helpers/zentrol");

    void SetUp() override { fs::create_directories(folder); }
    void linkTo(const std::string& destination) { fs::create_symlink(destination, link); }
    // Runs a command line the way the administrator prompt runs it.
    int shell(const std::string& line) const
    {
        const int status = std::system(("/bin/sh -c " + Install::shellQuoted(line)).c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string destination() const { return fs::read_symlink(link).string(); }
};

TEST_F(ZentrolCLIInstallLinks, States)
{
    EXPECT_EQ(Install::linkState(link, target), Install::LinkState(Install::Absent{}));
    linkTo(target + "/");
    EXPECT_EQ(Install::linkState(link, target), Install::LinkState(Install::Installed{})) << "trailing slash";
    fs::remove(link);
    linkTo(dir.file("Applications/./Zentrol.app/Contents/Helpers/zentrol"));
    EXPECT_EQ(Install::linkState(link, target), Install::LinkState(Install::Installed{})) << "a single-dot component";
    fs::remove(link);
    linkTo("../Applications/Zentrol.app/Contents/Helpers/zentrol");
    EXPECT_EQ(Install::linkState(link, target), Install::LinkState(Install::Installed{})) << "relative to the link's folder";
    fs::remove(link);
    linkTo(old);
    EXPECT_EQ(Install::linkState(link, target), Install::LinkState(Install::Stale{old})) << "dangling, still judged";
    fs::remove(link);
    linkTo("/opt/tool/zentrol");
    EXPECT_EQ(Install::linkState(link, target), Install::LinkState(Install::Foreign{}));
    fs::remove(link);
    test::writeFile(link, "#!/bin/sh\n");
    EXPECT_EQ(Install::linkState(link, target), Install::LinkState(Install::Foreign{}));
    fs::remove(link);
    fs::create_directory(link);
    EXPECT_EQ(Install::linkState(link, target), Install::LinkState(Install::Foreign{}));
}

TEST_F(ZentrolCLIInstallLinks, InstallAndUninstallInProcess)
{
    const std::string deeper = dir.file("new/bin/zentrol");
    EXPECT_FALSE(Install::install(deeper, target)) << "creates the folder";
    EXPECT_EQ(fs::read_symlink(deeper).string(), target) << "the target exactly as passed";

    linkTo(old);
    EXPECT_FALSE(Install::install(link, target));
    EXPECT_EQ(destination(), target) << "a stale link is replaced";
    EXPECT_FALSE(Install::install(link, target)) << "installed: nothing changes";
    EXPECT_FALSE(Install::uninstall(link, target));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_FALSE(Install::uninstall(link, target)) << "absent: nothing to do";

    test::writeFile(link, "mine");
    EXPECT_EQ(Install::install(link, target), std::make_error_code(std::errc::file_exists));
    EXPECT_FALSE(Install::uninstall(link, target));
    EXPECT_EQ(test::readFile(link), "mine") << "a foreign file is never touched";
}

TEST(ZentrolCLIInstall, QuotingAndCommandsForTheSystemFolder)
{
    EXPECT_EQ(Install::shellQuoted("it's"), "'it'\\''s'");
    EXPECT_EQ(Install::shellQuoted(""), "''");
    EXPECT_EQ(Install::shellQuoted(ZentrolPaths::join(ZentrolPaths::userLinkFolder("/Users/O'Neil"), "zentrol")),
              "'/Users/O'\\''Neil/.local/bin/zentrol'");
    EXPECT_EQ(ZentrolPaths::userLinkFolder("/Users/ann/"), "/Users/ann/.local/bin");

    const std::string target = "/Applications/Zentrol.app/Contents/Helpers/zentrol";
    EXPECT_EQ(Install::installCommand("/usr/local/bin/zentrol", target),
              "/bin/mkdir -p '/usr/local/bin' && case \"$(/usr/bin/readlink '/usr/local/bin/zentrol' 2>/dev/null)\" in "
              "*.app/Contents/Helpers/zentrol) /bin/ln -sfn '/Applications/Zentrol.app/Contents/Helpers/zentrol' "
              "'/usr/local/bin/zentrol' ;; *) /bin/ln -sT '/Applications/Zentrol.app/Contents/Helpers/zentrol' "
              "'/usr/local/bin/zentrol' ;; esac");
    EXPECT_EQ(Install::uninstallCommand("/usr/local/bin/zentrol"),
              "case \"$(/usr/bin/readlink '/usr/local/bin/zentrol' 2>/dev/null)\" in *.app/Contents/Helpers/zentrol) "
              "/bin/rm -f '/usr/local/bin/zentrol' ;; *) : ;; esac");
    // The user's own folder never goes through the administrator.
    EXPECT_EQ(Install::installCommand("/home/ann/.local/bin/zentrol", target), std::nullopt);
    EXPECT_EQ(Install::uninstallCommand("/home/ann/.local/bin/zentrol"), std::nullopt);
    EXPECT_EQ(Install::installCommand("/usr/local/bin/sub/zentrol", target), std::nullopt);
}

TEST_F(ZentrolCLIInstallLinks, AdministratorCommandsLeaveForeignFilesAlone)
{
    const auto install = [&] { return shell(*Install::installCommand(link, target, folder)); };
    const auto uninstall = [&] { return shell(*Install::uninstallCommand(link, folder)); };

    EXPECT_EQ(install(), 0);
    EXPECT_EQ(destination(), target);
    fs::remove(link);
    linkTo(old);
    EXPECT_EQ(install(), 0);
    EXPECT_EQ(destination(), target) << "a stale link is replaced";
    EXPECT_EQ(uninstall(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_EQ(uninstall(), 0) << "nothing there";

    test::writeFile(link, "someone else's program");
    EXPECT_NE(install(), 0);
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(test::readFile(link), "someone else's program");
    fs::remove(link);
    linkTo("/opt/tool/zentrol");
    EXPECT_NE(install(), 0);
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(destination(), "/opt/tool/zentrol") << "a link to another program stays";
    fs::remove(link);
    fs::create_directory(link);
    EXPECT_NE(install(), 0);
    EXPECT_TRUE(fs::is_directory(link));

    // Quotes in the paths stay quoted.
    test::TempDir other;
    const std::string odd = other.file("it's here");
    const std::string oddLink = odd + "/zentrol";
    EXPECT_EQ(shell(*Install::installCommand(oddLink, target, odd)), 0);
    EXPECT_EQ(fs::read_symlink(oddLink).string(), target);
}

TEST(ZentrolCLIInstall, IsOnPath)
{
    EXPECT_TRUE(Install::isOnPath("/usr/local/bin/", std::string("/usr/bin::/usr/local/bin")));
    EXPECT_TRUE(Install::isOnPath("/usr/local/bin", std::string("/usr/local/./bin/")));
    EXPECT_FALSE(Install::isOnPath("/usr/local/bin", std::nullopt));
    EXPECT_FALSE(Install::isOnPath("/usr/local/bin", std::string("/usr/local")));
    EXPECT_TRUE(Install::isOnPath("~/.local/bin", ZentrolPaths::homeFolder() + "/.local/bin"));
}

}  // namespace
}  // namespace zentrol
