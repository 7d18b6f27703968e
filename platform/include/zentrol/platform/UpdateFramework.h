#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/Date.h"
#include "core/common/Expected.h"

namespace zentrol {

// The application update framework an app loads from its bundle: it reads
// an appcast feed, reports the versions it offers, shows its own windows and
// installs an update only after the update's signature verifies against the
// public key in the app's Info.plist. These are the parts an update wrapper
// drives; Linux has no such framework, so platform/sim holds one.

// What the framework is called in sentences, and its two Info.plist keys.
struct UpdateFrameworkInfo {
    static constexpr std::string_view name = "UpdateEngine";
    // The feed address, a string.
    static constexpr std::string_view feedURLKey = "UEFeedURL";
    // The Ed25519 public key: base64 of 32 bytes.
    static constexpr std::string_view publicKeyKey = "UEPublicEDKey";
};

// One update a feed offers.
struct UpdateItem {
    std::string title;
    std::string version;         // the build, compared with the app's CFBundleVersion
    std::string displayVersion;  // what people see, "2.4"
    std::string archiveURL;
    uint64_t archiveLength = 0;
    std::string edSignature;     // base64 Ed25519 signature of the archive's bytes
    std::optional<std::string> releaseNotesURL;

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

// How an update came to be shown.
struct UpdateUserState {
    bool userInitiated = false;
};

// A failure the framework reports, with the sentence to show.
struct UpdateFrameworkError {
    std::string localizedDescription;
};

// Asked for the feed address each time a check starts.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    virtual std::string feedURLString() = 0;
};

// The standard user driver's questions and notices; all on the main thread.
class UserDriverDelegate {
public:
    virtual ~UserDriverDelegate() = default;
    virtual bool supportsGentleScheduledUpdateReminders() = 0;
    // Whether the framework's own window should show an update that a
    // scheduled check found; no leaves the reminder to the app.
    virtual bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem& item, bool immediateFocus) = 0;
    virtual void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item,
                                                           const UpdateUserState& state) = 0;
    virtual void standardUserDriverDidReceiveUserAttention(const UpdateItem& item) = 0;
    virtual void standardUserDriverWillFinishUpdateSession() = 0;
};

// What the user chose in the update window.
enum class UpdateChoice { install, skipThisVersion, remindLater };

// The framework's standard windows. Each replaces what the last one showed.
class UpdateWindows {
public:
    virtual ~UpdateWindows() = default;
    virtual void showChecking() = 0;
    virtual void showUpToDate(const std::string& currentDisplayVersion) = 0;
    virtual void showUpdateFound(const UpdateItem& item, const std::string& currentDisplayVersion,
                                 std::function<void(UpdateChoice)> reply) = 0;
    virtual void showDownloading(const UpdateItem& item) = 0;
    // The verified archive is ready at `stagedPath`; it is applied at the
    // next launch.
    virtual void showReadyToInstall(const UpdateItem& item, const std::string& stagedPath) = 0;
    // The verified archive is at `stagedPath`, but this copy of the app
    // can't replace itself; `reason` says why.
    virtual void showDownloadedOnly(const UpdateItem& item, const std::string& stagedPath, const std::string& reason) = 0;
    virtual void showError(const std::string& message) = 0;
    virtual void dismiss() = 0;
};

// The updater object of a controller.
class Updater {
public:
    virtual ~Updater() = default;

    virtual Expected<void, UpdateFrameworkError> start() = 0;
    // Whether a check may start now (false before start and during a session).
    virtual bool canCheckForUpdates() const = 0;
    virtual std::optional<Date> lastUpdateCheckDate() const = 0;
    // The framework's own setting for scheduled checks.
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // A check the user asked for, with the framework's windows; while an
    // update found in the background waits, shows that update instead.
    virtual void checkForUpdates() = 0;

    // Calls `changed` (on the main thread) after the can-check flag or the
    // last check date changed; the token removes it.
    virtual int addObserver(std::function<void()> changed) = 0;
    virtual void removeObserver(int token) = 0;
};

// The standard controller: owns the updater and the windows; made unstarted.
class UpdaterController {
public:
    virtual ~UpdaterController() = default;
    virtual Updater& updater() = 0;
};

// Makes a controller with its two delegates, which outlive it.
using UpdateFrameworkFactory =
    std::function<std::unique_ptr<UpdaterController>(UpdaterDelegate& updaterDelegate, UserDriverDelegate& userDriverDelegate)>;

// Fetches a whole https resource: the feed, or an update's archive.
class UpdateTransport {
public:
    virtual ~UpdateTransport() = default;
    // Blocking; `maxBytes` caps the body. The error is a sentence.
    virtual Expected<std::string, std::string> fetch(const std::string& url, uint64_t maxBytes) = 0;
};

}  // namespace zentrol
