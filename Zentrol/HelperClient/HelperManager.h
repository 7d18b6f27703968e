#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/common/Expected.h"

namespace zentrol {

class FanController;
class HelperConnection;

// The helper's systemd units: installed and enabled with one administrator
// prompt, and whether this user may talk to the helper (its group).
class HelperService {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };
    // A failure's sentence; a dismissed prompt is `cancelled`.
    struct Failure {
        bool cancelled = false;
        std::string message;
    };

    virtual ~HelperService() = default;
    virtual Status status() const = 0;
    virtual Expected<void, Failure> registerService() = 0;
    virtual Expected<void, Failure> unregisterService() = 0;
    // What the user still has to do once registering is done but the status
    // still asks for approval; nothing when registering again would do.
    virtual std::optional<std::string> approvalStep() const { return std::nullopt; }
};

// The units of the app being run: the socket unit shipped in the app, and a
// service unit that starts the helper beside this app and admits this app
// (whatever folder it runs from), written to /etc/systemd/system and enabled
// (`systemctl enable --now`) through `pkexec /bin/sh -c`; 126 from pkexec is
// a dismissed prompt. Installed units that name another copy of the app, or
// a user outside the helper's group, need approval: registering again. The
// helper answers only a copy of the app that only root can change, so a copy
// anyone else may change (a user's own build) is never registered.
class SystemdHelperService final : public HelperService {
public:
    using Runner = std::function<int(const std::string& commandLine, std::string& errorText)>;

    struct Paths {
        std::string bundledUnits;      // Contents/Library/systemd
        std::string helperExecutable;  // Contents/MacOS/zentrol-helper
        std::string appExecutable;     // the app being run
        std::string systemUnits = "/etc/systemd/system";
        std::string group = "zentrol";
        uint32_t uid = 0;
        std::string userName;
        // One more owner this copy may have besides root; see
        // PeerCheck::changeableByOthers.
        uint32_t copyOwner = 0;
    };

    SystemdHelperService(Paths paths, Runner runner);
    static std::unique_ptr<SystemdHelperService> forThisApp();

    Status status() const override;
    Expected<void, Failure> registerService() override;
    Expected<void, Failure> unregisterService() override;
    std::optional<std::string> approvalStep() const override;

    // The service unit this app installs: the shipped one with its
    // ExecStart naming this app's helper and this app. Nothing when a path
    // can't be written into a unit (a line break in a folder name).
    std::optional<std::string> serviceUnit() const;
    // "ExecStart=…" for the paths; nothing when one can't be written.
    std::optional<std::string> execStart() const;
    // One argument of ExecStart, quoted and escaped as systemd reads it.
    static std::optional<std::string> unitArgument(std::string_view text);

    std::optional<std::string> registerCommand() const;
    std::string unregisterCommand() const;
    static int runWithPkexec(const std::string& commandLine, std::string& errorText);

private:
    Expected<void, Failure> run(const std::string& commandLine);
    bool installedForThisApp() const;
    bool memberOfGroup() const;
    bool changeableByOthers() const;

    Paths paths_;
    Runner runner_;
};

// The helper's registration as the app sees it: state, one install or
// uninstall at a time, and the last failure. A state other than enabled
// turns the connection off and gives forced fans back. GUI thread only.
class HelperManager : public QObject {
    Q_OBJECT
public:
    enum class State { notInstalled, needsApproval, enabled, unavailable };

    HelperManager(HelperService& service, HelperConnection& connection, QObject* parent = nullptr);

    // The fan controller it gives control back through, once both exist.
    void setFanController(FanController* fans) { fans_ = fans; }

    State state() const { return state_; }
    bool isWorking() const { return working_; }
    const std::optional<std::string>& errorMessage() const { return error_; }

    void start();
    void refresh();
    void install();
    void uninstall();

    static State stateFor(HelperService::Status status);
    static const char* title(State state);

signals:
    void changed();

private:
    void setState(State state);
    void setWorking(bool working);
    void setError(std::optional<std::string> error);

    HelperService& service_;
    HelperConnection& connection_;
    FanController* fans_ = nullptr;
    State state_ = State::notInstalled;
    bool working_ = false;
    bool started_ = false;
    std::optional<std::string> error_;
};

}  // namespace zentrol
