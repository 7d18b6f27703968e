#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "core/common/PlistValue.h"
#include "zentrol/platform/UpdateFramework.h"

namespace zentrol {

class HalvoraUpdater;
class SettingsStore;

// Whether updates may run: with a feed address, or off with the sentence
// that says why.
struct UpdaterSetup {
    bool isReady = false;
    QUrl feedURL;    // when ready
    QString reason;  // when disabled

    static UpdaterSetup ready(const QUrl& url) { return {true, url, {}}; }
    static UpdaterSetup disabled(const QString& reason) { return {false, {}, reason}; }

    // In order, the first failing step decides: an address (the argument,
    // else the Info.plist feed key, trimmed and non-empty), https with a
    // host, a public-key string in Info.plist, and that string (trimmed)
    // strict base64 of exactly 32 bytes.
    static UpdaterSetup resolve(const std::optional<QUrl>& feedURL, const PlistValue::Dictionary& infoDictionary);

    friend bool operator==(const UpdaterSetup& a, const UpdaterSetup& b)
    {
        return a.isReady == b.isReady && (a.isReady ? a.feedURL == b.feedURL : a.reason == b.reason);
    }
};

// The maker's update addresses.
struct HalvoraUpdateFeed {
    // https://halvora.com/updates/
    static QUrl baseURL();
    // base + slug + "/appcast.xml"; none for an empty slug, one starting
    // with "-", or one with anything but a–z, 0–9 and "-".
    static std::optional<QUrl> appcastURL(const QString& slug, const QUrl& base);
};

// Answers the framework's request for the feed address.
class FeedURLDelegate final : public UpdaterDelegate {
public:
    explicit FeedURLDelegate(std::string feedURLString) : feedURLString_(std::move(feedURLString)) {}
    std::string feedURLString() override { return feedURLString_; }

private:
    std::string feedURLString_;
};

// Turns an update a scheduled check finds while the app has no window of
// its own in front (a tray-only app in the background) into a quiet
// marker, `pendingUpdateVersion`, instead of a window.
class GentleReminderDelegate final : public UserDriverDelegate {
public:
    explicit GentleReminderDelegate(HalvoraUpdater* owner) : owner_(owner) {}

    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem& item, bool immediateFocus) override;
    void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item,
                                                   const UpdateUserState& state) override;
    void standardUserDriverDidReceiveUserAttention(const UpdateItem& item) override;
    void standardUserDriverWillFinishUpdateSession() override;

private:
    QPointer<HalvoraUpdater> owner_;
};

// The app's one update state, mirrored from the update framework, which the
// update commands, the Updates settings and the tray's popover bind to.
// Main thread only. Every change emits `changed`.
class HalvoraUpdater : public QObject {
    Q_OBJECT
public:
    // The only two log lines: the first at the default level, the second at
    // the error level (into the journal; on stderr without one).
    enum class LogLevel { standard, error };
    using LogSink = std::function<void(LogLevel level, const std::string& line)>;

    static HalvoraUpdater& shared();

    // Start-up: resolves the setup against the app's Info.plist and, when
    // ready, starts the framework once. A later call after a running or
    // failed start changes nothing; after a disabled one it tries again.
    static HalvoraUpdater& start(const std::optional<QUrl>& feedURL);
    void start(const std::optional<QUrl>& feedURL, const PlistValue::Dictionary& infoDictionary);

    // What makes the framework; by default the simulated one (see
    // `useSettings`). Set before start.
    static void setFrameworkFactory(UpdateFrameworkFactory factory);
    // The settings the default framework keeps its own keys in (the app's
    // domain); without them, memory only.
    static void useSettings(SettingsStore* settings);
    // Whether the app shows itself as a regular windowed app (a Dock icon
    // on the Mac): asked at each scheduled update. By default true.
    static void setShowsAppIcon(std::function<bool()> showsAppIcon);
    static bool showsAppIcon();
    // Replaces the journal (tests).
    static void setLogSink(LogSink sink);

    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    std::optional<QDateTime> lastUpdateCheckDate() const { return lastUpdateCheckDate_; }
    std::optional<QString> pendingUpdateVersion() const { return pendingUpdateVersion_; }
    bool isRunning() const { return isRunning_; }
    std::optional<QString> disabledReason() const { return disabledReason_; }
    bool hasController() const { return controller_ != nullptr; }

    // The framework's own setting; false and ignored without a framework.
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool on);

    // "Update Available (2.1)…" while an update waits, else none.
    std::optional<QString> pendingUpdateTitle() const;
    // The version trimmed: "Update Available (2.1)…", or "Update Available…"
    // when nothing is left.
    static QString updateAvailableTitle(const QString& version);

    // A check the user asked for: brings the app forward and lets the
    // framework check, or show the update that waits.
    void checkForUpdates();

    // Set by the reminder delegate.
    void setPendingUpdateVersion(std::optional<QString> version);

    // A fresh updater, not the shared one (tests).
    explicit HalvoraUpdater(QObject* parent = nullptr);
    ~HalvoraUpdater() override;

signals:
    void changed();

private:
    void mirror();
    static void log(LogLevel level, const std::string& line);

    bool canCheckForUpdates_ = false;
    std::optional<QDateTime> lastUpdateCheckDate_;
    std::optional<QString> pendingUpdateVersion_;
    bool isRunning_ = false;
    std::optional<QString> disabledReason_ = QStringLiteral("Updater not started.");
    std::unique_ptr<FeedURLDelegate> feedDelegate_;
    std::unique_ptr<GentleReminderDelegate> reminderDelegate_;
    std::unique_ptr<UpdaterController> controller_;
    int observer_ = 0;
};

}  // namespace zentrol
