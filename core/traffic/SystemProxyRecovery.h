#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/traffic/NetworkSetupCommands.h"
#include "core/traffic/ServiceProxySettings.h"
#include "core/traffic/SystemProxyJournal.h"

namespace zentrol {

// Works out which networksetup commands put a journal's settings back, and
// which services to leave alone.
struct SystemProxyRecovery {
    struct Plan {
        NetworkSetupCommands::CommandList commands;
        // Left as they are: changed since by the user, gone, or unreadable.
        std::vector<std::string> skipped;
        // The unreadable ones among them that may still point at the proxy:
        // they stay in the journal so a later restore can try again.
        std::vector<std::string> unresolved;

        friend bool operator==(const Plan&, const Plan&) = default;
    };

    // `current` holds the settings of every service that could be read now.
    // `listedServices` are the services the tool lists now, when that
    // listing could be had: an unreadable service missing from it is gone.
    static Plan plan(const SystemProxyJournal& journal, const std::map<std::string, ServiceProxySettings>& current,
                     const std::optional<std::vector<std::string>>& listedServices = std::nullopt);

    // What stays on disk once the plan's commands have run: the journal with
    // only its unresolved services, or nothing (delete the file).
    static std::optional<SystemProxyJournal> remainingJournal(const SystemProxyJournal& journal, const Plan& plan);
};

}  // namespace zentrol
