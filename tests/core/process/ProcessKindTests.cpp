#include <gtest/gtest.h>

#include <string>

#include "core/process/ProcessKind.h"

namespace zentrol {
namespace {

std::string big(uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string little(uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string fatEntry(uint32_t cpu) { return big(cpu) + std::string(16, '\0'); }

constexpr uint32_t arm64 = 0x0100000C, x86 = 0x01000007, i386 = 7;

TEST(MachOHeader, ThinUniversalAndForeignHeaders)
{
    using A = MachOArch;
    const std::vector<std::pair<std::string, std::vector<A>>> cases{
        {little(0xFEEDFACF).substr(0, 4) + little(x86).substr(0, 3), {}},
        {little(0xFEEDFACF) + little(x86), {A::x86_64}},
        {big(0xCAFEBABE) + big(2) + fatEntry(x86) + fatEntry(arm64), {A::x86_64, A::arm64}},
        {big(0xCAFEBABE) + big(17) + fatEntry(x86), {}},
        {big(0xCAFEBABE) + big(2) + fatEntry(x86), {A::x86_64}},
        {big(0xCAFEBABE) + big(2) + fatEntry(arm64) + fatEntry(arm64), {A::arm64}},
        {little(0xFEEDFACE) + little(i386), {A::other}},
        {big(0xFEEDFACF) + big(x86), {}},
        {std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(11, '\0') + std::string("\x3e\x00", 2), {A::x86_64}},
        {std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(11, '\0') + std::string("\xb7\x00", 2), {A::arm64}},
        {std::string("\x7f" "ELF\x01\x02\x01", 7) + std::string(11, '\0') + std::string("\x00\x08", 2), {A::other}},
        {"#!/bin/sh\necho\n", {}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(MachOHeader::architectures(cases[i].first), cases[i].second) << "case " << i;
}

TEST(ProcessKind, FlagsFromTheMachineAndTheProcess)
{
    const std::vector<MachOArch> universal{MachOArch::x86_64, MachOArch::arm64};
    EXPECT_EQ(ProcessKind::make(false, true, universal), (ProcessKind{false, false, true}));
    EXPECT_EQ(ProcessKind::make(true, true, {MachOArch::x86_64}), (ProcessKind{true, true, false}));
    EXPECT_EQ(ProcessKind::make(false, false, {MachOArch::arm64}), (ProcessKind{true, false, false}));
    EXPECT_EQ(ProcessKind::make(true, false, {}), (ProcessKind{true, false, false}));
}

}  // namespace
}  // namespace zentrol
