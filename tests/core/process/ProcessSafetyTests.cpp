#include <gtest/gtest.h>

#include "core/process/ProcessSafety.h"

namespace zentrol {
namespace {

const auto& mac = ProcessSafety::Profile::macOSProfile();
const auto& linux = ProcessSafety::Profile::linuxProfile();
constexpr uint32_t me = 501;
constexpr int32_t own = 900;
constexpr auto kernel = ProcessSafety::Runs::kernelCode;

struct SuspendCase {
    int32_t pid;
    const char* name;
    std::optional<std::string> path;
    uint32_t uid;
    uint32_t currentUID;
    std::optional<std::string> refusal;
    ProcessSafety::Runs runs = ProcessSafety::Runs::program;
};

void expectSuspend(const std::vector<SuspendCase>& cases, const ProcessSafety::Profile& profile)
{
    for (const auto& c : cases)
        EXPECT_EQ(ProcessSafety::suspendRefusal(c.pid, c.name, c.path, c.runs, c.uid, c.currentUID, own, profile),
                  c.refusal)
            << c.name;
}

TEST(ProcessSafetyTest, SuspendUnderTheMacOSProfile)
{
    expectSuspend(
        {
            {0, "kernel_task", std::nullopt, 0, me, "kernel_task is part of the operating system."},
            {1, "launchd", "/sbin/launchd", me, me, "launchd is part of the operating system."},
            {own, "Zentrol", std::nullopt, me, me, "Zentrol can't suspend itself."},
            {88, "WindowServer", "/System/Library/WindowServer", 88, me,
             "WindowServer belongs to another user or the system."},
            {400, "Dock", "/System/Library/CoreServices/Dock.app/Contents/MacOS/Dock", me, me,
             "Suspending Dock would freeze macOS."},
            {401, "dock", "/Users/me/dock", me, me, std::nullopt},
            {402, "rsync", "/usr/bin/rsync", me, me, "rsync is a macOS system process."},
            {403, "Mail", "/System/Applications/Mail.app/Contents/MacOS/Mail", me, me, std::nullopt},
            {404, "mystery", std::nullopt, me, me, std::nullopt},
            {405, "tool", "/Library/Apple/usr/bin/tool", me, me, "tool is a macOS system process."},
            {406, "brew", "/usr/local/bin/brew", me, me, std::nullopt},
        },
        mac);
    EXPECT_EQ(ProcessSafety::protectedNames(mac).size(), 36u);
}

// On Linux the user's own programs under /usr/bin are fair game; the session's
// display server, login manager, systemd, the bus and daemons are not.
TEST(ProcessSafetyTest, SuspendUnderTheLinuxProfile)
{
    expectSuspend({
        {4321, "python3", "/usr/bin/python3.11", me, me, std::nullopt},
        {4322, "node", "/usr/bin/node", me, me, std::nullopt},
        {4323, "rsync", "/usr/bin/rsync", me, me, std::nullopt},
        {1, "systemd", "/usr/lib/systemd/systemd", 0, me, "systemd is part of the operating system."},
        // The kernel's own code is the system's, whoever asks: the same
        // sentence as every other action gives.
        {2, "kthreadd", std::nullopt, 0, me, "kthreadd is part of the operating system.", kernel},
        {2, "kthreadd", std::nullopt, 0, 0, "kthreadd is part of the operating system.", kernel},
        {77, "kworker/0:1", std::nullopt, 0, me, "kworker/0:1 is part of the operating system.", kernel},
        {77, "kworker/0:1", std::nullopt, 0, 0, "kworker/0:1 is part of the operating system.", kernel},
        // A program whose main thread has exited while its other threads run
        // shows no executable: it is still a program, root's or not.
        {78, "worker", std::nullopt, 0, 0, std::nullopt},
        {79, "worker", std::nullopt, me, me, std::nullopt},
        {600, "sshd", "/usr/sbin/sshd", 0, me, "sshd belongs to another user or the system."},
        {601, "cron", "/usr/sbin/cron", 0, 0, "cron is a Linux system process."},
        {602, "journald", "/usr/lib/systemd/systemd-journald", 0, 0, "journald is a Linux system process."},
        {603, "firefox", "/usr/lib/firefox/firefox", me, me, std::nullopt},
        {700, "Xorg", "/usr/lib/xorg/Xorg", me, me, "Suspending Xorg would freeze Linux."},
        {701, "gnome-shell", "/usr/bin/gnome-shell", me, me, "Suspending gnome-shell would freeze Linux."},
        {702, "systemd", "/usr/lib/systemd/systemd", me, me, "Suspending systemd would freeze Linux."},
        {703, "dbus-daemon", "/usr/bin/dbus-daemon", me, me, "Suspending dbus-daemon would freeze Linux."},
        {704, "gsd-power", "/usr/libexec/gsd-power", me, me, "gsd-power is a Linux system process."},
        {705, "bob-tool", "/home/bob/bin/tool", 1001, me, "bob-tool belongs to another user or the system."},
    }, linux);
}

// Quit, Force Quit and every signal ask the same judgement first: what
// the operating system stands on is refused with one sentence on every
// surface, and a kernel thread is told by the kernel's mark.
TEST(ProcessSafetyTest, Quit)
{
    constexpr auto program = ProcessSafety::Runs::program;
    const struct {
        const char* name;
        int32_t pid;
        const char* process;
        ProcessSafety::Runs runs;
        const ProcessSafety::Profile& profile;
        std::optional<std::string> refusal;
    } cases[] = {
        {"the Mac's kernel", 0, "kernel_task", program, mac, "kernel_task is part of the operating system."},
        {"the app itself", own, "Zentrol", program, mac, "Use Quit Zentrol instead."},
        {"the Mac's session", 150, "WindowServer", program, mac, "Quitting WindowServer would log you out."},
        {"an app of the Mac", 150, "Finder", program, mac, std::nullopt},
        {"a kernel thread on a Mac, which has none", 150, "worker", kernel, mac, std::nullopt},
        {"init", 1, "systemd", program, linux, "systemd is part of the operating system."},
        {"kthreadd", 2, "kthreadd", kernel, linux, "kthreadd is part of the operating system."},
        {"a kernel worker", 24, "kworker/R-sync_wq", kernel, linux, "kworker/R-sync_wq is part of the operating system."},
        {"a kernel thread", 14, "rcu_preempt", kernel, linux, "rcu_preempt is part of the operating system."},
        {"a kernel thread whose pid is the app's", own, "ksoftirqd/0", kernel, linux,
         "ksoftirqd/0 is part of the operating system."},
        {"the desktop's shell", 150, "gnome-shell", program, linux, "Quitting gnome-shell would log you out."},
        {"X on Wayland", 150, "Xwayland", program, linux, "Quitting Xwayland would log you out."},
        {"a Mac's name on Linux", 150, "WindowServer", program, linux, std::nullopt},
        {"the user's program", 150, "python3", program, linux, std::nullopt},
        {"a program named like a kernel thread", 150, "kworker/0:1", program, linux, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProcessSafety::quitRefusal(c.pid, c.process, c.runs, own, c.profile), c.refusal);
    }
}

// Quitting a process the session stands on, asked for by name, names the
// system Zentrol runs on.
TEST(ProcessSafetyTest, ProtectedNamesNameTheSystem)
{
    EXPECT_EQ(ProcessSafety::protectedQuitRefusal("Finder", mac), "Quitting Finder would break macOS. Zentrol won't do it.");
    EXPECT_EQ(ProcessSafety::protectedQuitRefusal("Xorg", linux), "Quitting Xorg would break Linux. Zentrol won't do it.");
    EXPECT_EQ(ProcessSafety::protectedQuitRefusal("kthreadd", linux),
              "Quitting kthreadd would break Linux. Zentrol won't do it.");
    EXPECT_EQ(ProcessSafety::protectedQuitRefusal("Finder", linux), std::nullopt);
    EXPECT_EQ(ProcessSafety::protectedQuitRefusal("python3", linux), std::nullopt);
}

TEST(ProcessSafetyTest, Identity)
{
    const Date start = Date::fromTimeIntervalSince1970(1000);
    EXPECT_EQ(ProcessSafety::identityRefusal(false, start, start), "The process has exited.");
    EXPECT_EQ(ProcessSafety::identityRefusal(true, start, start + 0.0005), std::nullopt);
    EXPECT_EQ(ProcessSafety::identityRefusal(true, start, start + 0.002),
              "The process has exited, and its PID now belongs to another process.");
    EXPECT_EQ(ProcessSafety::identityRefusal(true, std::nullopt, start), "The process has exited.")
        << "a request without a known start time proves nothing";
    EXPECT_EQ(ProcessSafety::identityRefusal(true, start, std::nullopt), "The process has exited.");
}

}  // namespace
}  // namespace zentrol
