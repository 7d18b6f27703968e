// Who wrote a message on a Unix socket: the kernel's stamp, the program the
// sender runs, and whether it holds its end of the connection itself.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/linux/PeerCheck.h"
#include "platform/linux/ProcFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace zentrol {
namespace {

std::string thisProgram() { return ProcFiles::link("/proc/self/exe").value_or(""); }

struct Pair {
    int ends[2] = {-1, -1};
    explicit Pair(int flags = SOCK_CLOEXEC) { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | flags, 0, ends), 0); }
    ~Pair()
    {
        for (int fd : ends)
            if (fd >= 0) ::close(fd);
    }
};

TEST(PeerCheck, EachChunkCarriesItsWriterAndDescriptorsAreDropped)
{
    Pair pair;
    ASSERT_TRUE(PeerCheck::stampSenders(pair.ends[1]));
    ASSERT_EQ(::write(pair.ends[0], "ab", 2), 2);
    std::vector<uint8_t> buffer(16);
    const auto plain = PeerCheck::receive(pair.ends[1], buffer);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bytes, 2u);
    ASSERT_TRUE(plain->sender);
    EXPECT_EQ(plain->sender->pid, ::getpid());
    EXPECT_EQ(plain->sender->uid, ::geteuid());
    EXPECT_FALSE(plain->carriedDescriptors);

    // A descriptor passed along is closed on arrival and marks the chunk.
    const int passed = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    char byte = 'x';
    iovec vector{&byte, 1};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &passed, sizeof passed);
    ASSERT_EQ(::sendmsg(pair.ends[0], &message, 0), 1);
    ::close(passed);
    const int before = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ::close(before);
    const auto withDescriptor = PeerCheck::receive(pair.ends[1], buffer);
    ASSERT_TRUE(withDescriptor);
    EXPECT_TRUE(withDescriptor->carriedDescriptors);
    const int after = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(after, before) << "the received descriptor was closed again";
    ::close(after);

    const auto nothing = PeerCheck::receive(pair.ends[1], buffer);
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error(), EAGAIN);
}

TEST(PeerCheck, TheSenderMustRunTheProgramAndHoldItsOwnEnd)
{
    Pair pair;
    const auto peer = PeerCheck::peerSocketInode(pair.ends[1]);
    ASSERT_TRUE(peer);
    EXPECT_NE(*peer, PeerCheck::peerSocketInode(pair.ends[0]).value_or(0));
    const PeerCredentials self{::getpid(), static_cast<uint32_t>(::geteuid()), static_cast<uint32_t>(::getegid())};

    EXPECT_TRUE(PeerCheck::checkSender(self, *peer, PeerRequirement{thisProgram(), self.uid, std::nullopt}));
    struct Case {
        const char* name;
        PeerRequirement requirement;
        PeerRefusal refusal;
    };
    const Case cases[] = {
        {"another program", PeerRequirement{"/usr/bin/env", self.uid, std::nullopt}, PeerRefusal::wrongExecutable},
        {"another user", PeerRequirement{thisProgram(), ::geteuid() + 1, std::nullopt}, PeerRefusal::wrongUser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto refused = PeerCheck::checkSender(self, *peer, c.requirement);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error(), c.refusal);
    }
    EXPECT_FALSE(PeerCheck::checkSender({test::exitedPID(), self.uid, self.gid}, *peer,
                                        PeerRequirement{thisProgram(), self.uid, std::nullopt}))
        << "a process that is gone";
}

// A socket that came through an exec lacks close-on-exec: the program that
// runs now did not open it.
TEST(PeerCheck, AnEndInheritedAcrossAnExecIsForeign)
{
    Pair inherited(0);
    test::ChildProcess sleeper({"/bin/sleep", "30"});
    ASSERT_TRUE(sleeper.started());
    const std::string sleep = PeerCheck::canonicalExecutable("/bin/sleep");
    // Asleep in its program: the exec is over. Its link changes first and its
    // code and stack fields last, and a look in between is rightly refused.
    ASSERT_TRUE(test::waitFor(sleeper, [&] {
        return ProcFiles::link("/proc/" + std::to_string(sleeper.pid()) + "/exe") == sleep &&
               test::processState(sleeper.pid()) == 'S';
    }));
    const auto peer = PeerCheck::peerSocketInode(inherited.ends[1]);
    ASSERT_TRUE(peer);
    EXPECT_FALSE(PeerCheck::holdsOwnDescriptor(::getpid(), *peer)) << "ours lacks close-on-exec too";
    const PeerCredentials child{sleeper.pid(), static_cast<uint32_t>(::geteuid()), 0};
    const auto refused = PeerCheck::checkSender(child, *peer, PeerRequirement{sleep, child.uid, std::nullopt});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), PeerRefusal::foreignSocket);

    ::fcntl(inherited.ends[0], F_SETFD, FD_CLOEXEC);
    EXPECT_TRUE(PeerCheck::holdsOwnDescriptor(::getpid(), *peer));
}

// What a process runs is told from its mappings: code of files root owns
// and nobody else may write, unchanged, and nothing else.
TEST(PeerCheck, ForeignCodeIsExecutableMemoryThatNoSystemFileHolds)
{
    if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
    if (::geteuid() == 0) {
        EXPECT_EQ(PeerCheck::foreignCode(::getpid()), "") << "this program and the system's libraries";
    }
    test::ChildProcess mapping({"/usr/bin/python3", "-c",
                                "import ctypes, time\n"
                                "libc = ctypes.CDLL(None)\n"
                                "libc.mmap.restype = ctypes.c_void_p\n"
                                "libc.mmap(None, 4096, 5, 0x22, -1, 0)  # read and execute, private and anonymous\n"
                                "time.sleep(30)\n"});
    ASSERT_TRUE(mapping.started());
    std::string foreign;
    ASSERT_TRUE(test::waitFor(mapping, [&] {
        foreign = PeerCheck::foreignCode(mapping.pid());
        return foreign.find(" r-xp 00000000 00:00 0") != std::string::npos;
    })) << foreign;
    EXPECT_EQ(PeerCheck::foreignCode(test::exitedPID()).substr(0, 7), "smaps: ");
}

// Only root may change a file when it and every folder above it are root's
// and writable by nobody else; a sticky folder such as /tmp keeps root's
// entries from others.
TEST(PeerCheck, OnlyRootMayChangeAFileWhoseFoldersAreRootsAlone)
{
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make files that only root may change";
    test::TempDir dir;  // root's, in sticky /tmp
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string folder = dir.file("bin"), file = folder + "/program";
    struct Case {
        const char* name;
        std::function<void()> change;
        std::string refused;  // the path named, empty when only root may change it
    };
    const Case cases[] = {
        {"root's alone", [] {}, ""},
        {"the file writable by its group", [&] { ::chmod(file.c_str(), 0775); }, file},
        {"the file writable by everyone", [&] { ::chmod(file.c_str(), 0757); }, file},
        {"the file another user's", [&] { ::chown(file.c_str(), 65534, 65534); }, file},
        {"its folder writable by everyone", [&] { ::chmod(folder.c_str(), 0777); }, folder},
        {"its folder sticky and writable by everyone", [&] { ::chmod(folder.c_str(), 01777); }, ""},
        {"its folder another user's", [&] { ::chown(folder.c_str(), 65534, 65534); }, folder},
        {"a folder further up writable by its group", [&] { ::chmod(dir.path().c_str(), 0775); }, dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder);
        ::chmod(dir.path().c_str(), 0755);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        test::writeFile(file, "#!/bin/sh\n");
        ASSERT_EQ(::chmod(file.c_str(), 0755), 0);
        c.change();
        EXPECT_EQ(PeerCheck::changeableByOthers(file), c.refused);
    }

    // A link is judged by what it leads to.
    ::chmod(dir.path().c_str(), 0755);
    ::chown(file.c_str(), 65534, 65534);
    ASSERT_EQ(::symlink(file.c_str(), dir.file("link").c_str()), 0);
    EXPECT_EQ(PeerCheck::changeableByOthers(dir.file("link")), file);
    EXPECT_EQ(PeerCheck::changeableByOthers(dir.file("missing")), dir.file("missing"));
}

}  // namespace
}  // namespace zentrol
