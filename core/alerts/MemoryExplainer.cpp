#include "core/alerts/MemoryExplainer.h"

namespace zentrol {

const std::vector<MemoryExplainer::Item>& MemoryExplainer::items()
{
    static const std::vector<Item> list{
        {"Used", "Memory apps and macOS are actively holding: App + Wired + Compressed."},
        {"App", "Memory your apps and their helpers are using."},
        {"Wired", "Memory the system kernel must keep in RAM. It can't be compressed or swapped."},
        {"Compressed", "Memory macOS squeezed to make room instead of writing it to disk. Normal and fast."},
        {"Cached", "Recently used files kept in spare RAM so they open faster. Freed instantly when needed: not a problem."},
        {"Swap", "Memory written out to the SSD when RAM ran short. A little is normal; gigabytes that keep growing mean "
                 "you need more RAM or fewer open apps."},
        {"Pressure", "macOS's own verdict on whether memory is tight. This is the number to watch, not \"Used\"."},
    };
    return list;
}

std::string MemoryExplainer::verdict(MemoryPressure pressure, std::optional<uint64_t> swapUsedBytes,
                                     std::optional<uint64_t> totalBytes)
{
    const bool largeSwap = swapUsedBytes && (totalBytes ? *totalBytes / 4 < *swapUsedBytes : *swapUsedBytes > 4'294'967'296ULL);
    switch (pressure) {
    case MemoryPressure::normal:
        return largeSwap ? "Pressure is fine, but a lot was swapped earlier. It'll shrink as you use those apps again."
                         : "Nothing to worry about: high \"Used\" is normal on a Mac. Unused RAM is wasted RAM.";
    case MemoryPressure::warning:
        return largeSwap ? "Memory is getting tight and swap is large. Closing a big idle app will help."
                         : "Memory is getting tight. It's fine for now; close big idle apps if things slow down.";
    case MemoryPressure::critical:
        return "Memory is tight: macOS is swapping heavily and apps will feel slow. Quit apps you aren't using.";
    }
    return "";
}

const std::vector<MemoryExplainer::Item>& CPUExplainer::items()
{
    static const std::vector<MemoryExplainer::Item> list{
        {"User", "Time spent running apps."},
        {"System", "Time macOS spent on their behalf: files, network, drawing."},
        {"Per-process %", "Measured per core: 200% means two cores fully busy."},
        {"Load average", "How many threads wanted to run, on average. Above your core count means work is queueing."},
    };
    return list;
}

std::string CPUExplainer::verdict(std::optional<double> load, ThermalLevel thermal)
{
    if (reducesPerformance(thermal)) return "Your Mac is hot and slowing itself down. Pause or quit what's busiest.";
    if (!load) return "Measuring…";
    if (*load > 0.85) return "The CPU is nearly maxed out. If it lasts, find the app below and pause or quit it.";
    if (*load > 0.5) return "Busy, but that's what a CPU is for. Worry only if it stays like this while you're idle.";
    return "Plenty of headroom.";
}

}  // namespace zentrol
