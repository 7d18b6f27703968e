#pragma once

#include <map>
#include <string>
#include <vector>

namespace zentrol {

// Where the Linux readers of the stand-in tools look; tests point these at
// fixture trees.
struct SystemRoots {
    std::string proc = "/proc";
    std::string sys = "/sys";
    std::string etc = "/etc";
    std::string run = "/run";
};

// What a stand-in for a macOS tool prints, and its exit status.
struct StandInOutput {
    std::string standardOutput;
    std::string standardError;
    int status = 0;

    static StandInOutput failure(std::string message, int status)
    {
        return {{}, std::move(message), status};
    }

    friend bool operator==(const StandInOutput&, const StandInOutput&) = default;
};

// The body of a stand-in's main(): prints the output and returns the status.
int finishStandIn(const StandInOutput& output);
std::vector<std::string> standInArguments(int argc, char** argv);
// This process's environment by name.
std::map<std::string, std::string> standInEnvironment();

}  // namespace zentrol
