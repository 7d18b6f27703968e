#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/process/ProcessKind.h"

namespace zentrol {
namespace {

using A = MachOArch;

void putBig(std::vector<uint8_t>& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}
void putLittle(std::vector<uint8_t>& b, uint32_t v)
{
    for (int shift = 0; shift <= 24; shift += 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

std::vector<uint8_t> cut(std::vector<uint8_t> b, size_t size)
{
    b.resize(size);
    return b;
}

constexpr uint32_t cpuARM64 = 0x0100000C, cpuX86_64 = 0x01000007, cpuI386 = 7;

std::vector<uint8_t> universal(std::vector<uint32_t> cpuTypes, uint32_t claimed, bool fat64 = false)
{
    std::vector<uint8_t> b;
    putBig(b, fat64 ? 0xCAFEBABF : 0xCAFEBABE);
    putBig(b, claimed);
    for (uint32_t cpu : cpuTypes) {
        putBig(b, cpu);
        b.resize(b.size() + (fat64 ? 28 : 16), 0);
    }
    return b;
}

std::vector<uint8_t> thin(uint32_t cpuType)
{
    std::vector<uint8_t> b;
    putLittle(b, 0xFEEDFACF);
    putLittle(b, cpuType);
    return b;
}

TEST(MachOHeader, Architectures)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<A> expected;
    } cases[] = {
        {"sevenBytes", cut(thin(cpuX86_64), 7), {}},
        {"thin", thin(cpuX86_64), {A::x86_64}},
        {"universal", universal({cpuX86_64, cpuARM64}, 2), {A::x86_64, A::arm64}},
        {"universal64", universal({cpuARM64}, 1, true), {A::arm64}},
        {"tooManyEntries", universal({cpuX86_64}, 17), {}},
        {"noEntries", universal({}, 0), {}},
        {"cutAfterFirst", universal({cpuX86_64}, 2), {A::x86_64}},
        {"arm64Twice", universal({cpuARM64, cpuARM64, cpuI386}, 3), {A::arm64, A::other}},
        {"byteSwappedThin", [] { std::vector<uint8_t> b; putBig(b, 0xFEEDFACF); putBig(b, cpuARM64); return b; }(), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(MachOHeader::architectures(c.bytes), c.expected) << c.name;
}

std::vector<uint8_t> elf(uint16_t machine, uint8_t data = 1)
{
    std::vector<uint8_t> b{0x7F, 'E', 'L', 'F', 2, data, 1};
    b.resize(18, 0);
    if (data == 1) {
        b.push_back(static_cast<uint8_t>(machine));
        b.push_back(static_cast<uint8_t>(machine >> 8));
    } else {
        b.push_back(static_cast<uint8_t>(machine >> 8));
        b.push_back(static_cast<uint8_t>(machine));
    }
    return b;
}

TEST(ElfHeader, Architectures)
{
    EXPECT_EQ(ElfHeader::architectures(elf(62)), std::vector<A>{A::x86_64});
    EXPECT_EQ(ElfHeader::architectures(elf(183)), std::vector<A>{A::arm64});
    EXPECT_EQ(ElfHeader::architectures(elf(183, 2)), std::vector<A>{A::arm64});
    EXPECT_EQ(ElfHeader::architectures(elf(40)), std::vector<A>{A::other});
    EXPECT_TRUE(ElfHeader::architectures(cut(elf(62), 19)).empty());
    EXPECT_TRUE(ElfHeader::architectures(thin(cpuARM64)).empty());
    EXPECT_EQ(ProcessKind::executableArchitectures(thin(cpuARM64)), std::vector<A>{A::arm64});
    EXPECT_EQ(ProcessKind::executableArchitectures(elf(62)), std::vector<A>{A::x86_64});
}

TEST(ElfHeader, ThisTestProgramRunsNatively)
{
    std::ifstream file("/proc/self/exe", std::ios::binary);
    std::vector<uint8_t> head(64);
    file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
#if defined(__x86_64__)
    const A host = A::x86_64;
#elif defined(__aarch64__)
    const A host = A::arm64;
#else
    GTEST_SKIP() << "no profile for this host";
    const A host = A::other;
#endif
    const auto archs = ElfHeader::architectures(head);
    EXPECT_EQ(archs, std::vector<A>{host});
    EXPECT_FALSE(ProcessKind::forHost(host, archs).isTranslated);
}

TEST(ProcessKind, FlagsLabelsAndRanks)
{
    const struct {
        ProcessKind kind;
        const char* label;
        const char* shortLabel;
        int64_t rank;
    } cases[] = {
        {ProcessKind::make(false, true, {A::x86_64, A::arm64}), "Universal · Apple silicon", "Apple", 1},
        {ProcessKind::make(false, true, {A::arm64}), "Apple silicon", "Apple", 0},
        {ProcessKind::make(true, true, {}), "Intel (Rosetta)", "Intel", 4},
        {ProcessKind::make(true, false, {A::arm64}), "Intel", "Intel", 2},
        {ProcessKind::make(false, false, {A::x86_64, A::arm64}), "Universal · Intel", "Intel", 3},
        {ProcessKind{true, true, true}, "Universal · Intel (Rosetta)", "Intel", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kind.label(), c.label);
        EXPECT_EQ(c.kind.shortLabel(), c.shortLabel) << c.label;
        EXPECT_EQ(c.kind.sortRank(), c.rank) << c.label;
    }
    EXPECT_EQ(ProcessKind::make(true, true, {}), (ProcessKind{true, true, false}));
}

TEST(ProcessKind, LinuxHostProfile)
{
    EXPECT_EQ(ProcessKind::forHost(A::arm64, {A::x86_64}), (ProcessKind{true, true, false})) << "emulated x86_64 on arm64";
    EXPECT_EQ(ProcessKind::forHost(A::arm64, {A::arm64}), (ProcessKind{false, false, false}));
    EXPECT_EQ(ProcessKind::forHost(A::arm64, {}), (ProcessKind{false, false, false})) << "unreadable: native";
    EXPECT_EQ(ProcessKind::forHost(A::x86_64, {A::x86_64}), (ProcessKind{true, false, false})) << "an Intel host runs Intel";
}

}  // namespace
}  // namespace zentrol
