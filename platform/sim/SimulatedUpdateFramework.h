#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/common/Clock.h"
#include "core/common/PlistValue.h"
#include "zentrol/platform/SettingsStore.h"
#include "zentrol/platform/UpdateFramework.h"

namespace zentrol {

// Ed25519 signatures of update archives (OpenSSL).
struct UpdateSignature {
    // `publicKey` and `signature` are base64 (32 and 64 bytes); false for
    // anything malformed or not matching.
    static bool verify(std::string_view publicKeyBase64, std::string_view signatureBase64, std::string_view message);
};

// An update framework for a platform that has none. It keeps the real one's
// behaviour: a feed fetched over https, versions compared with the app's
// build, scheduled checks once a day while switched on, the user's choices
// (install, skip this version, remind later), and an archive that is staged
// for installation only after its Ed25519 signature verifies against the
// public key in Info.plist. Nothing is installed otherwise.
//
// Checks fetch on a background thread; every result, window and delegate
// call comes back on the main thread through `postToMain`.
class SimulatedUpdateFramework final : public UpdaterController, private Updater {
public:
    struct Environment {
        PlistValue::Dictionary infoDictionary;
        SettingsStore* settings = nullptr;   // the framework's own keys ("UE…")
        UpdateTransport* transport = nullptr;
        UpdateWindows* windows = nullptr;
        const Clock* clock = &SystemClock::shared();
        // Runs work off the main thread; posts results back to it.
        std::function<void(std::function<void()>)> runInBackground;
        std::function<void(std::function<void()>)> postToMain;
        // Calls back on the main thread after `seconds`.
        std::function<void(double seconds, std::function<void()>)> schedule;
        // Where a verified archive is placed for installing at next launch.
        std::string stagingDirectory;
        // Why this copy of the app can't replace itself at its next launch;
        // none when it can.
        std::function<std::optional<std::string>()> cannotInstallReason;
    };

    static constexpr double scheduledCheckInterval = 86400;
    static constexpr uint64_t maxFeedBytes = 4ull << 20;
    static constexpr uint64_t maxArchiveBytes = 1ull << 30;
    // Settings keys of the framework itself.
    static constexpr std::string_view automaticChecksKey = "UEEnableAutomaticChecks";
    static constexpr std::string_view lastCheckKey = "UELastCheckTime";
    static constexpr std::string_view skippedVersionKey = "UESkippedVersion";

    SimulatedUpdateFramework(Environment environment, UpdaterDelegate& updaterDelegate,
                             UserDriverDelegate& userDriverDelegate);
    ~SimulatedUpdateFramework() override;

    // A factory for HalvoraUpdater-style wrappers.
    static UpdateFrameworkFactory factory(std::function<Environment()> environment);

    Updater& updater() override { return *this; }

    // What the daily timer runs: a check in the background when automatic
    // checks are on and the last one is a day old.
    void runScheduledCheck();
    // A user-initiated check or a scheduled reminder is being shown or worked on.
    bool sessionInProgress() const { return session_.has_value(); }

private:
    struct Session {
        bool userInitiated = false;
        std::optional<UpdateItem> found;
        bool shownByFramework = false;
    };

    Expected<void, UpdateFrameworkError> start() override;
    bool canCheckForUpdates() const override;
    std::optional<Date> lastUpdateCheckDate() const override;
    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool on) override;
    void checkForUpdates() override;
    int addObserver(std::function<void()> changed) override;
    void removeObserver(int token) override;

    void beginCheck(bool userInitiated);
    void checked(bool userInitiated, Expected<std::string, std::string> feed);
    void present(const UpdateItem& item);
    void chose(const UpdateItem& item, UpdateChoice choice);
    void downloaded(const UpdateItem& item, Expected<std::string, std::string> archive);
    void endSession();
    void scheduleNextCheck();
    void notify();
    std::string currentVersion() const;
    std::string currentDisplayVersion() const;

    Environment env_;
    UpdaterDelegate& updaterDelegate_;
    UserDriverDelegate& userDriverDelegate_;
    bool started_ = false;
    std::optional<Session> session_;
    std::map<int, std::function<void()>> observers_;
    int nextToken_ = 1;
    int scheduleGeneration_ = 0;
    // Work posted back after this object is gone does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zentrol
