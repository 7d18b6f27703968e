#include "platform/linux/ProcessFactsReader.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "core/common/AtomicFile.h"
#include "core/common/PlistValue.h"
#include "core/process/ProcessNaming.h"
#include "platform/linux/FileDescriptor.h"
#include "platform/linux/ProcStat.h"
#include "platform/linux/ProcessStartTime.h"

namespace zentrol {
namespace {

constexpr size_t headerBytes = 4096;

MachOArch hostArchitecture()
{
    utsname name{};
    if (::uname(&name) != 0) return MachOArch::other;
    const std::string_view machine(name.machine);
    if (machine == "x86_64") return MachOArch::x86_64;
    if (machine == "aarch64" || machine == "arm64") return MachOArch::arm64;
    return MachOArch::other;
}

std::optional<BundleVersionInfo> bundleInfo(const std::string& bundlePath)
{
    const auto file = AtomicFile::readStored(bundlePath + "/Contents/Info.plist", 4u << 20);
    if (!file) return std::nullopt;
    const auto plist = PlistValue::parse(file->bytes);
    if (!plist || !plist->asDictionary()) return std::nullopt;
    return BundleVersionInfo(*plist->asDictionary());
}

}  // namespace

bool ProcessFactsReader::isAppleSilicon()
{
    static const bool arm64 = hostArchitecture() == MachOArch::arm64;
    return arm64;
}

MachTimebase ProcessFactsReader::timebase()
{
    static const MachTimebase base = [] {
        const uint64_t ticks = ProcessStartTime::ticksPerSecond();
        if (1'000'000'000 % ticks != 0) return MachTimebase{1'000'000'000, static_cast<uint32_t>(ticks)};
        return MachTimebase{static_cast<uint32_t>(1'000'000'000 / ticks), 1};
    }();
    return base;
}

std::vector<MachOArch> ProcessFactsReader::executableArchitectures(const std::string& path)
{
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) return {};
    std::array<char, headerBytes> buffer;
    size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t n = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    return ProcessKind::executableArchitectures(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(buffer.data()), filled));
}

std::optional<ProcessKind> ProcessFactsReader::processKind(int32_t pid, const std::vector<MachOArch>& architectures,
                                                           const std::string& procRoot)
{
    if (!ProcStat::read(pid, procRoot)) return std::nullopt;
    // Code of no known architecture (32-bit x86, say) is not taken for translated.
    static const MachOArch host = hostArchitecture();
    return ProcessKind::forHost(host, architectures);
}

std::optional<CPUTimeSplit> ProcessFactsReader::cpuTimeSplit(int32_t pid, const std::string& procRoot)
{
    const auto stat = ProcStat::read(pid, procRoot);
    if (!stat) return std::nullopt;
    return CPUTimeSplit(stat->userTicks, stat->systemTicks, timebase());
}

InspectorV3Facts ProcessFactsReader::load(int32_t pid, const std::optional<std::string>& path,
                                          const std::string& procRoot)
{
    InspectorV3Facts facts = ofExecutable(path);
    if (!ProcStat::read(pid, procRoot)) facts.kind.reset();
    facts.cpuTime = cpuTimeSplit(pid, procRoot);
    return facts;
}

InspectorV3Facts ProcessFactsReader::ofExecutable(const std::optional<std::string>& path)
{
    InspectorV3Facts facts;
    const auto architectures = path ? executableArchitectures(*path) : std::vector<MachOArch>{};
    static const MachOArch host = hostArchitecture();
    facts.kind = ProcessKind::forHost(host, architectures);
    if (path) {
        facts.bundlePath = ProcessNaming::bundlePath(*path);
        if (facts.bundlePath) facts.bundle = bundleInfo(*facts.bundlePath);
    }
    return facts;
}

std::set<int32_t> ProcessFactsReader::intelPIDs(const std::vector<int32_t>& pids, const std::string& procRoot)
{
    if (!isAppleSilicon()) return {pids.begin(), pids.end()};
    std::set<int32_t> out;
    for (const int32_t pid : pids) {
        if (pid <= 0) continue;
        const auto kind =
            processKind(pid, executableArchitectures(procRoot + "/" + std::to_string(pid) + "/exe"), procRoot);
        if (kind && kind->isTranslated) out.insert(pid);
    }
    return out;
}

}  // namespace zentrol
