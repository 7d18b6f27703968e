#pragma once

#include <memory>
#include <optional>
#include <string>

namespace zentrol {

class StagedUpdateInstaller;

// The update framework's work at launch: a verified update that the last run
// staged is put in place before anything else starts, and this program is
// replaced by the new one. Only the instance that holds the data folder's
// instance lock does this; a second launch hands its links over before and
// leaves the bundle alone.
class StagedUpdateLaunch {
public:
    // Runs before the application object exists, once this launch holds the
    // instance lock (a descriptor closed on exec, so the new program takes
    // it again). When an update was put in
    // place (or a failed one taken back), the new program replaces this one
    // with the same arguments and this call does not return.
    static StagedUpdateLaunch atStart(char** argv);
    ~StagedUpdateLaunch();
    StagedUpdateLaunch(StagedUpdateLaunch&&) noexcept;

    // Why a staged update was not installed, to tell the user once the app is up.
    const std::optional<std::string>& failure() const { return failure_; }
    // The record of an earlier install that could not be read, kept aside:
    // said with the other stored data once the app is up.
    const std::optional<std::string>& damage() const { return damage_; }
    // The app is up: a new version that was waiting for this keeps its place
    // and the previous one's files go.
    void started();

private:
    StagedUpdateLaunch();
    std::unique_ptr<StagedUpdateInstaller> installer_;
    bool awaitingSuccess_ = false;
    std::optional<std::string> failure_;
    std::optional<std::string> damage_;
};

}  // namespace zentrol
