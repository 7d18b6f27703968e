#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/OpenFileReader.h"
#include "zentrol/platform/ProcessIntrospection.h"

namespace zentrol {

// This machine, through /proc, the package database and the launchctl stand-in.
class LinuxProcessIntrospection final : public ProcessIntrospection {
public:
    explicit LinuxProcessIntrospection(std::string procRoot = "/proc");
    static LinuxProcessIntrospection& shared();

    std::optional<ProcArgs> processArguments(int32_t pid) override;
    std::optional<std::string> workingDirectory(int32_t pid) override;
    // Footprint: anonymous resident memory plus swap; peak: the high-water
    // mark of the resident set.
    std::optional<ResourceUsage> resourceUsage(int32_t pid) override;
    std::optional<Date> startTime(int32_t pid) override;
    std::vector<ListeningSocket> listeningSockets(int32_t pid, const std::string& name, bool includeUDP) override;
    std::optional<OpenFileReader::Listing> openFiles(int32_t pid, size_t limit) override;
    std::optional<int> openFileCount(int32_t pid) override;
    CodeSignatureSummary codeSignature(const std::string& path) override;
    std::vector<LaunchItem> loadLaunchItems(const std::vector<LaunchItemDomain>& domains, uint32_t uid) override;

    // From /proc/PID/status; none without the fields.
    static std::optional<ResourceUsage> parseStatus(std::string_view status);

private:
    std::string procRoot_;
};

}  // namespace zentrol
