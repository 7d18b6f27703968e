#include <gtest/gtest.h>

#include <sys/capability.h>
#include <unistd.h>

#include <filesystem>

#include <fmt/format.h>
#include <openssl/evp.h>

#include "tests/support/TestSupport.h"
#include "zentrol/platform/CodeSignatureReader.h"
#include "platform/linux/DpkgCodeSignatureReader.h"

namespace zentrol {
namespace {

using Status = CodeSignatureSummary::Status;

std::string md5Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) hex += fmt::format("{:02x}", digest[i]);
    return hex;
}

// A package database in a temporary folder that vouches for files beside it.
struct FixtureDatabase {
    test::TempDir dir;

    FixtureDatabase()
    {
        std::filesystem::create_directories(dir.file("info"));
        writeStatus("Package: demo-tools\nStatus: install ok installed\nVersion: 2.0\n\n"
                    "Package: base-bits\nStatus: install ok installed\nVersion: 1\nEssential: yes\n");
    }
    void writeStatus(const std::string& text) const { test::writeFile(dir.file("status"), text); }
    // A file that `package` installed with these bytes.
    std::string install(const std::string& package, const std::string& name, const std::string& bytes) const
    {
        const std::string path = dir.file("files/" + name);
        test::writeFile(path, bytes);
        const std::string list = dir.file("info/" + package + ".md5sums");
        std::string existing = std::filesystem::exists(list) ? test::readFile(list) : "";
        test::writeFile(list, existing + md5Hex(bytes) + "  " + path.substr(1) + "\n");
        return path;
    }
    DpkgCodeSignatureReader reader() const { return DpkgCodeSignatureReader({dir.file("info"), dir.file("status")}); }
};

TEST(DpkgCodeSignatureReader, PackagedFilesAreSignedByTheirPackage)
{
    FixtureDatabase db;
    const auto tool = db.install("demo-tools", "demo", "#!/bin/sh\necho demo\n");
    const auto base = db.install("base-bits:amd64", "base", "\x7f" "ELF base");
    auto reader = db.reader();

    const auto summary = reader.read(tool);
    EXPECT_EQ(summary.status, Status::signed_);
    EXPECT_EQ(summary.identifier, "demo-tools");
    EXPECT_EQ(summary.authority, "Debian package demo-tools 2.0");
    EXPECT_EQ(summary.headline(), "Debian package demo-tools 2.0");
    EXPECT_FALSE(summary.isPlatformBinary);
    EXPECT_FALSE(summary.countsAsUnsigned());
    EXPECT_TRUE(summary.entitlementKeys.empty());

    EXPECT_TRUE(reader.read(base).isPlatformBinary) << "an essential package's file";
    EXPECT_EQ(reader.read(base).identifier, "base-bits") << "without the architecture";

    const std::string link = db.dir.file("link");
    std::filesystem::create_symlink(tool, link);
    EXPECT_EQ(reader.read(link).identifier, "demo-tools") << "listed under the name the link leads to";
}

TEST(DpkgCodeSignatureReader, ChangedBytesMakeTheSignatureInvalid)
{
    FixtureDatabase db;
    const auto tool = db.install("demo-tools", "demo", "original bytes\n");
    auto reader = db.reader();
    ASSERT_EQ(reader.read(tool).status, Status::signed_);

    test::writeFile(tool, "patched bytes!!\n");
    const auto summary = reader.read(tool);
    EXPECT_EQ(summary.status, Status::invalid) << "the cached verdict must not outlive the change";
    EXPECT_EQ(summary.identifier, "demo-tools");
    EXPECT_EQ(summary.headline(), "Invalid signature (modified)");
    EXPECT_TRUE(summary.countsAsUnsigned()) << "so is:unsigned finds it";
    EXPECT_EQ(reader.indexBuilds(), 1u);
}

TEST(DpkgCodeSignatureReader, UnownedMissingAndOddPaths)
{
    FixtureDatabase db;
    db.install("demo-tools", "demo", "x");
    auto reader = db.reader();
    test::writeFile(db.dir.file("mine"), "mine");
    const std::vector<std::pair<std::string, Status>> cases{{db.dir.file("mine"), Status::unsigned_},
                                                            {db.dir.file("missing"), Status::unreadable},
                                                            {db.dir.path(), Status::unreadable},
                                                            {"relative/path", Status::unreadable},
                                                            {"", Status::unreadable}};
    for (const auto& [path, status] : cases) {
        const auto summary = reader.read(path);
        EXPECT_EQ(summary, CodeSignatureSummary{status}) << path << ": a bare summary";
    }
}

TEST(DpkgCodeSignatureReader, TheIndexIsBuiltOnceUntilDpkgChangesIt)
{
    FixtureDatabase db;
    const auto tool = db.install("demo-tools", "demo", "v1");
    auto reader = db.reader();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(reader.read(tool).status, Status::signed_);
    EXPECT_EQ(reader.indexBuilds(), 1u);

    // An upgrade: new bytes, new checksums, a rewritten status file.
    std::filesystem::remove(db.dir.file("info/demo-tools.md5sums"));
    db.install("demo-tools", "demo", "version two");
    db.writeStatus("Package: demo-tools\nStatus: install ok installed\nVersion: 3.0\n");
    const auto summary = reader.read(tool);
    EXPECT_EQ(summary.status, Status::signed_);
    EXPECT_EQ(summary.authority, "Debian package demo-tools 3.0");
    EXPECT_EQ(reader.indexBuilds(), 2u);
}

TEST(DpkgCodeSignatureReader, FileCapabilitiesAreTheEntitlements)
{
    FixtureDatabase db;
    const auto tool = db.install("demo-tools", "ping", "pinger");
    cap_t caps = cap_from_text("cap_net_raw,cap_net_admin+ep");
    ASSERT_TRUE(caps);
    const int set = cap_set_file(tool.c_str(), caps);
    cap_free(caps);
    if (set != 0) GTEST_SKIP() << "file capabilities can't be set here";
    const auto summary = db.reader().read(tool);
    EXPECT_EQ(summary.status, Status::signed_);
    EXPECT_EQ(summary.entitlementKeys, (std::vector<std::string>{"cap_net_admin", "cap_net_raw"}));
}

TEST(DpkgCodeSignatureReader, ThisMachinesLsAndAModifiedCopy)
{
    if (!std::filesystem::exists("/var/lib/dpkg/status") || !std::filesystem::exists("/usr/bin/ls"))
        GTEST_SKIP() << "no Debian package database";
    auto& reader = DpkgCodeSignatureReader::shared();
    const auto ls = reader.read("/usr/bin/ls");
    EXPECT_EQ(ls.status, Status::signed_);
    EXPECT_EQ(ls.identifier, "coreutils");
    EXPECT_TRUE(ls.isPlatformBinary) << "coreutils is essential";

    test::TempDir dir;
    test::writeFile(dir.file("ls"), test::readFile("/usr/bin/ls") + "tampered");
    EXPECT_EQ(reader.read(dir.file("ls")).status, Status::unsigned_);
}

}  // namespace
}  // namespace zentrol
