#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Expected.h"

class QLocalServer;
class QLocalSocket;

namespace zentrol {

class ShortcutsActions;

// One Zentrol per user and data folder, whatever environment a launch
// inherited: a file under the data folder that the running app holds locked
// for its life (a lock of its open file, so a crashed app's goes with it),
// and that names the socket the app listens on. Needs no event loop, so a
// launch hands its links over before it opens a display.
class InstanceLock {
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The lock file of this user's data folder.
    static std::string path();
    // Takes the lock without waiting: true when this process holds it now,
    // false when a running Zentrol does; an error sentence when the file
    // can't be used.
    Expected<bool, std::string> take();
    bool held() const { return fd_ >= 0; }
    // Tells the launches that follow where the holder listens.
    bool name(const std::string& socket);
    // The socket the holder names, empty while it names none yet; nothing
    // when no Zentrol holds the lock.
    static std::optional<std::string> namedSocket();

private:
    int fd_ = -1;
};

// The app's single-instance channel: a local socket only this user can
// reach (checked by the peer's credentials too, both ways), found through
// the instance lock. A second launch hands its links to the running
// instance and ends; the Shortcuts actions (and other programs of this user)
// ask it over the same channel. One JSON object per line each way:
//   {"open": ["zentrol://port/5432"], "activate": true}  → {"ok": true}
//   {"action": "getMacReading", "metric": "cpu"}          → {"ok": true, "dialog": "CPU usage: 12%", "value": 12.3}
//   {"action": "getBusiestApp", "metric": "memory"}
//   {"action": "getMacHealth"}
//   {"action": "whoIsUsingPort", "port": 3000}
//   {"action": "quitApp", "app": "Safari"}
// A failure answers {"ok": false, "kind": "notRunning" | "refused" |
// "failed" | "cancelled", "error": sentence}.
class AppInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maxRequestBytes = 64 * 1024;

    explicit AppInstance(QObject* parent = nullptr);
    ~AppInstance() override;

    // Sends one request to the running instance of this data folder and
    // waits for its answer (while it starts, up to the time-out); an empty
    // object when none answers. Needs no event loop.
    static QJsonObject ask(const QJsonObject& request, int timeoutMs = 3000);

    // Starts listening as this data folder's one instance, taking the lock
    // first unless `lock` holds it already; false when another instance
    // holds it (or the socket can't be made).
    bool listen(std::unique_ptr<InstanceLock> lock = nullptr);
    QString errorString() const { return error_; }
    // Where this instance listens, once it does.
    QString socketPath() const;

    // Links to route and whether to bring the main window up.
    std::function<void(const std::vector<std::string>& urls, bool activate)> onOpen;
    void setActions(ShortcutsActions* actions) { actions_ = actions; }

    // One request, answered through `reply` (now or later).
    void handle(const QJsonObject& request, const std::function<void(QJsonObject)>& reply);

private:
    void accept();
    void read(QLocalSocket* socket);

    bool listenAt(const QString& path);

    std::unique_ptr<InstanceLock> lock_;
    QLocalServer* server_ = nullptr;
    // A folder of its own this run made for its socket, removed at the end.
    QString madeFolder_;
    ShortcutsActions* actions_ = nullptr;
    QString error_;
};

}  // namespace zentrol
