// The introspection back end against real processes on this machine.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/common/Clock.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/ListeningSocketReader.h"
#include "platform/linux/ProcStat.h"
#include "zentrol/platform/LiveProcessIdentity.h"
#include "zentrol/platform/ProcessIntrospection.h"
#include "platform/linux/LinuxProcessIntrospection.h"

namespace zentrol {
namespace {

using test::onPath;
using test::waitFor;

LinuxProcessIntrospection& live() { return LinuxProcessIntrospection::shared(); }

TEST(ProcessIntrospectionLive, ArgumentsAndWorkingFolderOfASleepChild)
{
    test::TempDir dir;
    test::ChildProcess sleeper({"sleep", "30"}, dir.path());
    ASSERT_TRUE(sleeper.started());
    std::optional<ProcArgs> args;
    ASSERT_TRUE(waitFor(sleeper, [&] {
        args = live().processArguments(sleeper.pid());
        return args && args->arguments.size() == 2 && args->arguments[0] == "sleep";
    }));
    EXPECT_EQ(args->arguments, (std::vector<std::string>{"sleep", "30"}));
    EXPECT_TRUE(args->executablePath.ends_with("/sleep")) << args->executablePath;
    EXPECT_EQ(live().workingDirectory(sleeper.pid()), std::filesystem::canonical(dir.path()).string());

    const auto started = live().startTime(sleeper.pid());
    ASSERT_TRUE(started);
    EXPECT_LT(std::abs(started->timeIntervalSince(SystemClock::shared().now())), 30.0);
    EXPECT_TRUE(live().resourceUsage(sleeper.pid()));

    EXPECT_EQ(live().processArguments(0), std::nullopt);
    EXPECT_EQ(live().workingDirectory(-5), std::nullopt);
    EXPECT_EQ(live().startTime(0), std::nullopt);
}

// A program whose main thread called pthread_exit while another thread runs
// on (its leader a zombie, whose own files show no program, arguments,
// folder, memory or open files) is read through the live thread: by the
// introspection, its identity and the process reader, at a first pass and
// a later one.
TEST(ProcessIntrospectionLive, AProgramWhoseMainThreadExitedIsReadThroughALiveThread)
{
    if (!onPath("python3")) GTEST_SKIP() << "The program is a python3 script; python3 is not installed.";
    test::TempDir dir;
    const char* script = "import ctypes, socket, threading, time\n"
                         "s = socket.socket(); s.bind(('127.0.0.1', 0)); s.listen()\n"
                         "threading.Thread(target=time.sleep, args=(60,)).start()\n"
                         "ctypes.CDLL(None).pthread_exit(None)\n";
    test::ChildProcess lone({"python3", "-c", script}, dir.path());
    ASSERT_TRUE(lone.started());
    const pid_t pid = lone.pid();
    ASSERT_TRUE(waitFor(lone, [&] {
        const auto stat = ProcStat::read(pid);
        return stat && stat->state == 'Z' && stat->outlivesItsMainThread();
    }));

    const auto identity = LiveProcessIdentity::read(pid);
    ASSERT_TRUE(identity) << "it runs on";
    ASSERT_TRUE(identity->path);
    EXPECT_NE(identity->path->find("python"), std::string::npos) << *identity->path;
    EXPECT_FALSE(identity->kernelThread);
    const auto args = live().processArguments(pid);
    ASSERT_TRUE(args);
    ASSERT_EQ(args->arguments.size(), 3u);
    EXPECT_EQ(args->arguments[1], "-c");
    EXPECT_EQ(args->executablePath, *identity->path);
    EXPECT_EQ(live().workingDirectory(pid), std::filesystem::canonical(dir.path()).string());
    const auto usage = live().resourceUsage(pid);
    ASSERT_TRUE(usage);
    EXPECT_GT(usage->footprintBytes, 0u);
    EXPECT_GT(live().openFileCount(pid).value_or(0), 0);
    EXPECT_EQ(live().listeningSockets(pid, "python3", false).size(), 1u);

    LinuxProcessReader reader;
    for (const char* pass : {"first pass", "later pass"}) {
        SCOPED_TRACE(pass);
        (void)reader.listAllPIDs();
        const auto reading = reader.read(pid);
        ASSERT_TRUE(reading);
        EXPECT_FALSE(reading->sample.exited);
        EXPECT_FALSE(reading->sample.kernelThread);
        EXPECT_EQ(reading->sample.path, identity->path);
        EXPECT_GT(reading->sample.residentBytes.value_or(0), 0u);
    }
}

TEST(ProcessIntrospection, ProjectMarkers)
{
    test::TempDir dir;
    test::writeFile(dir.file("both/package.json"), "{}");
    std::filesystem::create_directories(dir.file("both/.git"));
    test::writeFile(dir.file("manifest/Cargo.toml"), "");
    std::filesystem::create_directories(dir.file("plain"));
    EXPECT_EQ(ProcessIntrospection::projectMarker(dir.file("both")), ProjectMarker::repository);
    EXPECT_EQ(ProcessIntrospection::projectMarker(dir.file("manifest")), ProjectMarker::manifest);
    EXPECT_EQ(ProcessIntrospection::projectMarker(dir.file("plain")), std::nullopt);
}

TEST(ProcessIntrospection, FootprintFromTheStatusFile)
{
    const auto usage = LinuxProcessIntrospection::parseStatus(
        "Name:\tdemo\nVmHWM:\t   20480 kB\nVmRSS:\t   10240 kB\nRssAnon:\t    4096 kB\nVmSwap:\t    1024 kB\n");
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->footprintBytes, 5120u * 1024);
    EXPECT_EQ(usage->peakFootprintBytes, 20480u * 1024);
    EXPECT_EQ(LinuxProcessIntrospection::parseStatus("RssAnon: 8 kB\nVmHWM: 4 kB\n")->peakFootprintBytes, 8192u)
        << "the peak is never below the footprint";
    EXPECT_EQ(LinuxProcessIntrospection::parseStatus("Name:\tkthreadd\n"), std::nullopt);
    EXPECT_TRUE(live().resourceUsage(::getpid()));
}

TEST(ProcessIntrospectionLive, ListenersOnLoopbackAndTheIPv6Wildcard)
{
    if (!onPath("python3")) GTEST_SKIP() << "python3 is not installed";
    const char* script = R"(
import socket, sys, time
a = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
a.bind(("127.0.0.1", 8080)); a.listen()
b = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
b.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
b.bind(("::", 9229)); b.listen()
u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
u.bind(("127.0.0.1", 0))
time.sleep(60)
)";
    test::ChildProcess server({"python3", "-c", script});
    ASSERT_TRUE(server.started());
    std::vector<ListeningSocket> sockets;
    const bool listening = waitFor(server, [&] {
        sockets = ListeningSocket::deduplicated(live().listeningSockets(server.pid(), "python3", true));
        return sockets.size() >= 3;
    });
    if (!listening) GTEST_SKIP() << "port 8080 or 9229 is taken on this machine";

    ASSERT_EQ(sockets.size(), 3u);
    EXPECT_EQ(sockets[0].port, 8080);
    EXPECT_EQ(sockets[0].proto, SocketProtocol::tcp);
    EXPECT_EQ(sockets[0].address, "127.0.0.1");
    EXPECT_EQ(sockets[1].port, 9229);
    EXPECT_EQ(sockets[1].address, "*");
    EXPECT_EQ(sockets[1].endpointText(), "*:9229");
    EXPECT_EQ(sockets[2].proto, SocketProtocol::udp);
    EXPECT_EQ(live().listeningSockets(server.pid(), "python3", false).size(), 2u) << "no UDP unless asked";

    const auto files = live().openFiles(server.pid(), OpenFileReader::inspectorLimit);
    ASSERT_TRUE(files);
    std::vector<std::string> socketTexts;
    for (const auto& e : files->entries)
        if (e.kind == OpenFileKind::socket) socketTexts.push_back(e.description);
    EXPECT_NE(std::find(socketTexts.begin(), socketTexts.end(), "TCP 127.0.0.1:8080 (listening)"), socketTexts.end());
    EXPECT_NE(std::find(socketTexts.begin(), socketTexts.end(), "TCP *:9229 (listening)"), socketTexts.end());
    EXPECT_EQ(std::count_if(socketTexts.begin(), socketTexts.end(),
                            [](const std::string& t) { return t.starts_with("UDP 127.0.0.1:"); }),
              1);

    const auto many = ListeningSocketReader::ofProcesses({{server.pid(), "python3"}, {0, "kernel"}}, false);
    EXPECT_EQ(many.size(), 2u);
}

TEST(ProcessIntrospectionLive, AThousandDescriptorsListTheFirstFourHundred)
{
    if (!onPath("python3")) GTEST_SKIP() << "python3 is not installed";
    test::TempDir dir;
    const char* script = R"(
import os, sys, time
held = [os.open(sys.argv[1], os.O_RDONLY)]
while len(os.listdir('/proc/self/fd')) - 1 < 1000:
    held.append(os.open('/dev/null', os.O_RDONLY))
open(sys.argv[2], 'w').close()
time.sleep(60)
)";
    const std::string ready = dir.file("ready");
    test::ChildProcess holder({"python3", "-c", script, dir.path(), ready});
    ASSERT_TRUE(holder.started());
    ASSERT_TRUE(waitFor(holder, [&] { return std::filesystem::exists(ready); }));

    EXPECT_EQ(live().openFileCount(holder.pid()), 1000);
    const auto files = live().openFiles(holder.pid(), OpenFileReader::inspectorLimit);
    ASSERT_TRUE(files);
    EXPECT_EQ(files->entries.size(), 400u);
    EXPECT_EQ(files->total, 1000);
    const auto directory = std::find_if(files->entries.begin(), files->entries.end(),
                                        [](const OpenFileEntry& e) { return e.kind == OpenFileKind::directory; });
    ASSERT_NE(directory, files->entries.end());
    EXPECT_EQ(directory->description, std::filesystem::canonical(dir.path()).string());
    EXPECT_EQ(files->entries.back().description, "/dev/null") << "devices sort after everything else";
    EXPECT_EQ(files->entries.back().kind, OpenFileKind::file);
}

TEST(OpenFileReader, KindsFromAFixtureTree)
{
    test::TempDir dir;
    const std::string fd = dir.file("77/fd");
    std::filesystem::create_directories(fd);
    std::filesystem::create_directories(dir.file("folder"));
    test::writeFile(dir.file("file.txt"), "x");
    for (const auto& [n, target] : std::vector<std::pair<int, std::string>>{{0, "/dev/null"},
                                                                            {3, dir.file("folder")},
                                                                            {4, dir.file("file.txt")},
                                                                            {5, "pipe:[123]"},
                                                                            {6, "socket:[999999999]"},
                                                                            {7, "anon_inode:[eventpoll]"},
                                                                            {8, dir.file("gone")},
                                                                            {12, "net:[4026531840]"}})
        std::filesystem::create_symlink(target, fd + "/" + std::to_string(n));
    const auto files = OpenFileReader::openFiles(77, 400, dir.path());
    ASSERT_TRUE(files);
    std::vector<std::string> seen;
    for (const auto& e : files->entries)
        seen.push_back(std::to_string(e.fd) + " " + std::string(rawValue(e.kind)) + " " + e.description);
    EXPECT_EQ(seen, (std::vector<std::string>{"8 file (unreadable)", "4 file " + dir.file("file.txt"),
                                              "3 directory " + dir.file("folder"), "6 socket socket (local)",
                                              "5 pipe pipe", "7 other kernel object", "12 other kernel object",
                                              "0 file /dev/null"}));
    EXPECT_EQ(OpenFileReader::openFiles(77, 2, dir.path())->entries.size(), 2u);
    EXPECT_EQ(OpenFileReader::openFiles(77, 2, dir.path())->total, 8);
    EXPECT_EQ(OpenFileReader::openFiles(78, 400, dir.path()), std::nullopt);
    EXPECT_EQ(OpenFileReader::socketDescription(77, 6, dir.path()), "socket (local)");
    EXPECT_EQ(OpenFileReader::socketDescription(77, 5, dir.path()), std::nullopt);
}

TEST(OpenFileReader, SocketTexts)
{
    InetSocket s;
    s.localAddress = "192.168.1.5";
    s.localPort = 52311;
    s.remoteAddress = "203.0.113.10";
    s.remotePort = 443;
    s.state = static_cast<uint8_t>(InetSocket::State::established);
    EXPECT_EQ(OpenFileReader::describe(s), "TCP 192.168.1.5:52311 \xE2\x86\x92 203.0.113.10:443");
    s.ipVersion = 6;
    s.localAddress = "::1";
    s.state = static_cast<uint8_t>(InetSocket::State::listen);
    EXPECT_EQ(OpenFileReader::describe(s), "TCP ::1:52311 (listening)") << "IPv6 without brackets";
    s.protocol = InetSocket::Protocol::udp;
    s.localAddress = "::";
    EXPECT_EQ(OpenFileReader::describe(s), "UDP *:52311");
}

}  // namespace
}  // namespace zentrol
