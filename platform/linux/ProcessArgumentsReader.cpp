#include "platform/linux/ProcessArgumentsReader.h"

#include <algorithm>

#include "core/common/AtomicFile.h"
#include "platform/linux/ProcFiles.h"

namespace zentrol {

std::optional<std::string> ProcessArgumentsReader::pack(std::string_view cmdline, std::string_view executablePath)
{
    if (cmdline.empty()) return std::nullopt;
    std::string arguments(cmdline);
    if (arguments.back() != '\0') arguments.push_back('\0');
    const auto count = static_cast<uint32_t>(std::count(arguments.begin(), arguments.end(), '\0'));
    std::string area;
    area.reserve(4 + executablePath.size() + 1 + arguments.size());
    for (int shift = 0; shift < 32; shift += 8) area.push_back(static_cast<char>((count >> shift) & 0xff));
    // A path never holds a zero byte; cut there so the layout stays sound.
    area.append(executablePath.substr(0, executablePath.find('\0')));
    area.push_back('\0');
    area.append(arguments);
    return area;
}

std::optional<std::string> ProcessArgumentsReader::read(int32_t pid, const std::string& procRoot)
{
    if (pid <= 0) return std::nullopt;
    const std::string folder = procRoot + "/" + std::to_string(pid);
    auto cmdline = AtomicFile::read(folder + "/cmdline", maxBytes);
    // A main thread that exited took its view of the arguments with it.
    if (cmdline && cmdline->bytes.empty())
        if (const auto thread = ProcFiles::liveThreadFolder(folder))
            cmdline = AtomicFile::read(*thread + "/cmdline", maxBytes);
    if (!cmdline) return std::nullopt;
    return pack(cmdline->bytes, ProcFiles::executablePath(folder).value_or(""));
}

std::optional<ProcArgs> ProcessArgumentsReader::arguments(int32_t pid, const std::string& procRoot)
{
    const auto area = read(pid, procRoot);
    if (!area) return std::nullopt;
    return ProcArgs::parse(*area);
}

}  // namespace zentrol
