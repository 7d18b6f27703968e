#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/process/LaunchItem.h"
#include "platform/linux/LaunchItemProfile.h"
#include "zentrol/platform/ToolRunner.h"
#include "platform/linux/ToolTable.h"

namespace zentrol {

// /bin/launchctl as the launch-item scan runs it: the tool gets 3 s to
// deliver its output and 1 s more to exit.
struct LaunchctlRunner {
    static constexpr const char* path = "/bin/launchctl";
    static constexpr double outputTimeoutSeconds = 3.0;
    static constexpr double exitTimeoutSeconds = 1.0;

    static ToolRequest request(std::vector<std::string> arguments);
    // The tool's standard output, whatever its exit status; nothing when it
    // could not start, its output did not end in time (even if some came),
    // or the output is not UTF-8. Output that ended in time is returned even
    // when the tool had to be ended for lingering.
    static std::optional<std::string> run(const std::vector<std::string>& arguments, ToolRunner& runner,
                                          const ToolTable& tools);
    static std::optional<std::string> result(const ToolResult& result);
};

// The launch items of the chosen domains, each with launchctl's override
// for its label and the account that owns its file, sorted by label.
struct LaunchItemReader {
    struct Options {
        std::string root;        // put before every folder; empty on the live system
        std::string home;        // the user's home folder
        std::string configHome;  // the user's XDG config folder; empty: home/.config
        LaunchItemProfile profile = LaunchItemProfile::linuxProfile();
    };
    // launchctl's answer to a list of arguments, as LaunchctlRunner::run gives it.
    using Launchctl = std::function<std::optional<std::string>(const std::vector<std::string>&)>;

    // This user's folders on this machine.
    static Options liveOptions();
    // Both launchctl queries run, even for an empty list of domains; what
    // cannot be read is left out.
    static std::vector<LaunchItem> load(const std::vector<LaunchItemDomain>& domains, uint32_t uid,
                                        const Options& options, const Launchctl& launchctl);
    // The live system, with the launchctl stand-in of this program's bundle.
    static std::vector<LaunchItem> load(const std::vector<LaunchItemDomain>& domains, uint32_t uid);
};

}  // namespace zentrol
