#include "Zentrol/App/StagedUpdateLaunch.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "halvora/HalvoraBundle.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/sim/StagedUpdate.h"

namespace zentrol {

namespace {

std::string executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace

StagedUpdateLaunch::StagedUpdateLaunch() = default;
StagedUpdateLaunch::~StagedUpdateLaunch() = default;
StagedUpdateLaunch::StagedUpdateLaunch(StagedUpdateLaunch&&) noexcept = default;

StagedUpdateLaunch StagedUpdateLaunch::atStart(char** argv)
{
    StagedUpdateLaunch launch;
    const std::string executable = executablePath();
    if (executable.empty()) return launch;
    launch.installer_ = std::make_unique<StagedUpdateInstaller>(StagedUpdateInstaller::Environment{
        executable, StagedUpdate::defaultDirectory(), HalvoraBundle::readInfoDictionary(executable),
        &LinuxToolRunner::shared()});
    using Outcome = StagedUpdateInstaller::Outcome;
    auto result = launch.installer_->atLaunch();
    launch.damage_ = result.damage;
    switch (result.outcome) {
    case Outcome::installed:
    case Outcome::rolledBack:
        if (result.message) std::fprintf(stderr, "Zentrol: %s\n", result.message->c_str());
        ::execv(result.executable.c_str(), argv);
        // The new program could not be started: the old one goes back in place.
        std::fprintf(stderr, "Zentrol: couldn’t start %s: %s\n", result.executable.c_str(), std::strerror(errno));
        if (result.outcome == Outcome::installed) (void)launch.installer_->revert();
        launch.failure_ = "The update couldn’t be started, so this version stays.";
        break;
    case Outcome::awaitingSuccess: launch.awaitingSuccess_ = true; break;
    case Outcome::discarded: launch.failure_ = std::move(result.message); break;
    case Outcome::nothingToDo:
    case Outcome::cannotReplace: break;
    }
    return launch;
}

void StagedUpdateLaunch::started()
{
    if (!awaitingSuccess_ || !installer_) return;
    awaitingSuccess_ = false;
    installer_->launchSucceeded();
}

}  // namespace zentrol
