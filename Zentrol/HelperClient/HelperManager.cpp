#include "Zentrol/HelperClient/HelperManager.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

#include <filesystem>

#include "Zentrol/HelperClient/FanController.h"
#include "Zentrol/HelperClient/HelperConnection.h"
#include "core/common/ZentrolPaths.h"
#include "core/process/ShellQuote.h"
#include "platform/linux/PeerCheck.h"

namespace zentrol {

namespace {

namespace fs = std::filesystem;

constexpr const char* socketUnit = "zentrol-helper.socket";
constexpr const char* serviceUnit = "zentrol-helper.service";
constexpr int pkexecDismissed = 126;

std::string q(std::string_view text) { return ShellQuote::singleQuoted(text); }

}  // namespace

SystemdHelperService::SystemdHelperService(Paths paths, Runner runner)
    : paths_(std::move(paths)), runner_(std::move(runner))
{
}

std::unique_ptr<SystemdHelperService> SystemdHelperService::forThisApp()
{
    // Contents/MacOS/Zentrol → Contents/Library/systemd.
    const std::string contents = ZentrolPaths::folderOf(QCoreApplication::applicationDirPath().toStdString());
    Paths paths;
    paths.bundledUnits = ZentrolPaths::join(contents, "Library/systemd");
    paths.uid = static_cast<uint32_t>(::getuid());
    if (const passwd* user = ::getpwuid(::getuid())) paths.userName = user->pw_name;
    return std::make_unique<SystemdHelperService>(std::move(paths), &runWithPkexec);
}

HelperService::Status SystemdHelperService::status() const
{
    std::error_code ec;
    for (const char* unit : {socketUnit, serviceUnit})
        if (!fs::exists(ZentrolPaths::join(paths_.bundledUnits, unit), ec)) return Status::notFound;
    const std::string installed = ZentrolPaths::join(paths_.systemUnits, socketUnit);
    const std::string wanted =
        ZentrolPaths::join(ZentrolPaths::join(paths_.systemUnits, "sockets.target.wants"), socketUnit);
    if (!fs::exists(installed, ec) || !fs::exists(fs::symlink_status(wanted, ec))) return Status::notRegistered;
    // Only members of the helper's group may open its socket.
    const auto group = PeerCheck::groupID(paths_.group);
    if (!group || !PeerCheck::userInGroup(paths_.uid, *group)) return Status::requiresApproval;
    return Status::enabled;
}

std::string SystemdHelperService::registerCommand() const
{
    const std::string target = q(paths_.systemUnits);
    std::string line = "/usr/bin/install -d -m 0755 " + target;
    for (const char* unit : {socketUnit, serviceUnit})
        line += " && /usr/bin/install -m 0644 " + q(ZentrolPaths::join(paths_.bundledUnits, unit)) + " " + target;
    line += " && { /usr/bin/getent group " + q(paths_.group) + " >/dev/null || /usr/sbin/groupadd --system " +
            q(paths_.group) + "; }";
    if (!paths_.userName.empty()) line += " && /usr/sbin/usermod -a -G " + q(paths_.group) + " " + q(paths_.userName);
    line += " && /bin/systemctl daemon-reload && /bin/systemctl enable --now " + std::string(socketUnit);
    return line;
}

std::string SystemdHelperService::unregisterCommand() const
{
    std::string line = "/bin/systemctl disable --now " + std::string(socketUnit) + " " + serviceUnit + "; /bin/rm -f";
    for (const char* unit : {socketUnit, serviceUnit}) line += " " + q(ZentrolPaths::join(paths_.systemUnits, unit));
    return line + " && /bin/systemctl daemon-reload";
}

Expected<void, HelperService::Failure> SystemdHelperService::run(const std::string& commandLine)
{
    std::string errorText;
    const int status = runner_(commandLine, errorText);
    if (status == 0) return {};
    if (status == pkexecDismissed) return Unexpected{Failure{true, {}}};
    if (errorText.empty()) errorText = "The helper couldn't be changed (exit status " + std::to_string(status) + ").";
    return Unexpected{Failure{false, errorText}};
}

Expected<void, HelperService::Failure> SystemdHelperService::registerService() { return run(registerCommand()); }

Expected<void, HelperService::Failure> SystemdHelperService::unregisterService() { return run(unregisterCommand()); }

int SystemdHelperService::runWithPkexec(const std::string& commandLine, std::string& errorText)
{
    QProcess process;
    process.start(QStringLiteral("pkexec"),
                  {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromStdString(commandLine)});
    if (!process.waitForStarted()) {
        errorText = "pkexec isn't available.";
        return -1;
    }
    process.waitForFinished(-1);
    errorText = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// --- HelperManager -------------------------------------------------------------

HelperManager::HelperManager(HelperService& service, HelperConnection& connection, QObject* parent)
    : QObject(parent), service_(service), connection_(connection)
{
}

HelperManager::State HelperManager::stateFor(HelperService::Status status)
{
    switch (status) {
    case HelperService::Status::notRegistered: return State::notInstalled;
    case HelperService::Status::enabled: return State::enabled;
    case HelperService::Status::requiresApproval: return State::needsApproval;
    case HelperService::Status::notFound: return State::unavailable;
    }
    return State::notInstalled;
}

const char* HelperManager::title(State state)
{
    switch (state) {
    case State::notInstalled: return "Not Installed";
    case State::needsApproval: return "Needs Approval";
    case State::enabled: return "Enabled";
    case State::unavailable: return "Unavailable";
    }
    return "Not Installed";
}

void HelperManager::start()
{
    if (started_) return;
    started_ = true;
    refresh();
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive) refresh();
        });
    if (fans_) fans_->start();
}

void HelperManager::refresh()
{
    const HelperService::Status status = service_.status();
    setState(stateFor(status));
    const bool enabled = status == HelperService::Status::enabled;
    connection_.setEnabled(enabled);
    if (!enabled && fans_ && fans_->mode().kind() != FanModeKind::automatic)
        fans_->release(FanReleaseReason::helperUnavailable);
}

void HelperManager::install()
{
    if (working_) return;
    setWorking(true);
    setError(std::nullopt);
    if (auto registered = service_.registerService(); !registered) {
        // Waiting for the group to take effect is not a failure; nor is a
        // dismissed prompt.
        if (!registered.error().cancelled && service_.status() != HelperService::Status::requiresApproval)
            setError(registered.error().message);
    }
    setWorking(false);
    refresh();
}

void HelperManager::uninstall()
{
    if (working_) return;
    setWorking(true);
    setError(std::nullopt);
    if (fans_) fans_->setMode(FanMode::automatic());
    const auto goOn = [this] {
        connection_.setEnabled(false);
        if (auto removed = service_.unregisterService(); !removed && !removed.error().cancelled)
            setError(removed.error().message);
        setWorking(false);
        refresh();
    };
    // Every fan back to automatic first; the reply (or the error) lets it go on.
    const bool sent = connection_.restoreAutomatic(-1, [this, goOn](bool) {
        QMetaObject::invokeMethod(this, goOn, Qt::QueuedConnection);
    });
    if (!sent) goOn();
}

void HelperManager::setState(State state)
{
    if (state == state_) return;
    state_ = state;
    emit changed();
}

void HelperManager::setWorking(bool working)
{
    if (working == working_) return;
    working_ = working;
    emit changed();
}

void HelperManager::setError(std::optional<std::string> error)
{
    if (error == error_) return;
    error_ = std::move(error);
    emit changed();
}

}  // namespace zentrol
