#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace zentrol {

class ShortcutsActions;

// The app's single-instance channel: a local socket only this user can
// reach (checked by the peer's credentials too). A second launch hands its
// links to the running instance and ends; the Shortcuts actions (and other
// programs of this user) ask it over the same channel. One JSON object per
// line each way:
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

    // $ZENTROL_HOME/run/… for tests, else $XDG_RUNTIME_DIR/com.halvora.zentrol.sock,
    // else a folder of this user's own under /tmp.
    static QString socketPath();
    // Sends one request to a running instance and waits for its answer;
    // an empty object when none answers.
    static QJsonObject ask(const QJsonObject& request, int timeoutMs = 3000);

    // Starts listening; false when another instance already does (or the
    // socket can't be made).
    bool listen();
    QString errorString() const { return error_; }

    // Links to route and whether to bring the main window up.
    std::function<void(const std::vector<std::string>& urls, bool activate)> onOpen;
    void setActions(ShortcutsActions* actions) { actions_ = actions; }

    // One request, answered through `reply` (now or later).
    void handle(const QJsonObject& request, const std::function<void(QJsonObject)>& reply);

private:
    void accept();
    void read(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    ShortcutsActions* actions_ = nullptr;
    QString error_;
};

}  // namespace zentrol
