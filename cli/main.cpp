// The zentrol command. Until the full reports land it answers `version` and a
// short `status` of this machine's CPU.
#include <unistd.h>

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "core/common/ZentrolPaths.h"
#include "core/system/HostCPUUsage.h"
#include "zentrol/platform/HostCPUReader.h"
#include "zentrol/platform/ProcessStartTime.h"

int main(int argc, char** argv)
{
    // Start times must match the app's to the microsecond.
    zentrol::ProcessStartTime::shared().keepBootTimeIn(zentrol::ZentrolPaths::bootTimeFile());
    const std::string command = argc > 1 ? argv[1] : "status";
    if (command == "version" || command == "--version") {
        fmt::print("zentrol 0.1.0\n");
        return 0;
    }
    if (command != "status") {
        fmt::print(stderr, "Unknown command {}. Try zentrol status.\n", command);
        return 64;
    }
    const auto before = zentrol::HostCPUReader::read();
    usleep(500'000);
    const auto after = zentrol::HostCPUReader::read();
    if (!before || !after) {
        fmt::print(stderr, "Zentrol couldn’t read this machine’s CPU counters.\n");
        return 2;
    }
    const auto usage = zentrol::HostCPUUsage::between(*before, *after);
    fmt::print("CPU {:.0f}% (user {:.0f}%, system {:.0f}%)\n", usage.total() * 100, usage.user * 100, usage.system * 100);
    return 0;
}
