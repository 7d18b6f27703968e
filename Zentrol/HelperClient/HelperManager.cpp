#include "Zentrol/HelperClient/HelperManager.h"

#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/HelperClient/FanController.h"
#include "Zentrol/HelperClient/HelperConnection.h"
#include "core/common/ZentrolPaths.h"
#include "core/process/ShellQuote.h"
#include "platform/linux/PeerCheck.h"

namespace zentrol {

namespace {

namespace fs = std::filesystem;

constexpr const char* socketUnitName = "zentrol-helper.socket";
constexpr const char* serviceUnitName = "zentrol-helper.service";
constexpr int pkexecDismissed = 126;
constexpr const char* onlyRootsCopy =
    "The helper answers only a copy of Zentrol that only root can change. Install Zentrol with\n"
    "sudo cmake --install build/default --prefix /opt/zentrol\n"
    "and approve it from /opt/zentrol/Zentrol.app/Contents/MacOS/Zentrol.";

std::string q(std::string_view text) { return ShellQuote::singleQuoted(text); }

}  // namespace

SystemdHelperService::SystemdHelperService(Paths paths, Runner runner)
    : paths_(std::move(paths)), runner_(std::move(runner))
{
}

std::unique_ptr<SystemdHelperService> SystemdHelperService::forThisApp()
{
    // Contents/MacOS/Zentrol → Contents/Library/systemd, and the helper beside it.
    const std::string macOS = QCoreApplication::applicationDirPath().toStdString();
    Paths paths;
    paths.bundledUnits = ZentrolPaths::join(ZentrolPaths::folderOf(macOS), "Library/systemd");
    paths.helperExecutable = PeerCheck::canonicalExecutable(ZentrolPaths::join(macOS, "zentrol-helper"));
    paths.appExecutable = PeerCheck::canonicalExecutable(QCoreApplication::applicationFilePath().toStdString());
    paths.uid = static_cast<uint32_t>(::getuid());
    if (const passwd* user = ::getpwuid(::getuid())) paths.userName = user->pw_name;
    return std::make_unique<SystemdHelperService>(std::move(paths), &runWithPkexec);
}

std::optional<std::string> SystemdHelperService::unitArgument(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        if (c == '\\' || c == '"') out += '\\';
        // systemd expands "%x" specifiers and "$NAME" variables inside quotes too.
        if (c == '%') out += '%';
        if (c == '$') out += '$';
        out += c;
    }
    return out + '"';
}

std::optional<std::string> SystemdHelperService::execStart() const
{
    const auto helper = unitArgument(paths_.helperExecutable);
    const auto app = unitArgument(paths_.appExecutable);
    const auto group = unitArgument(paths_.group);
    if (!helper || !app || !group || paths_.helperExecutable.empty() || paths_.appExecutable.empty()) return std::nullopt;
    return "ExecStart=" + *helper + " --app " + *app + " --group " + *group;
}

std::optional<std::string> SystemdHelperService::serviceUnit() const
{
    const auto start = execStart();
    if (!start) return std::nullopt;
    std::ifstream in(ZentrolPaths::join(paths_.bundledUnits, serviceUnitName));
    if (!in) return std::nullopt;
    std::string unit;
    bool replaced = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("ExecStart=")) {
            line = *start;
            replaced = true;
        }
        unit += line + "\n";
    }
    if (!replaced) return std::nullopt;
    return unit;
}

bool SystemdHelperService::installedForThisApp() const
{
    const auto start = execStart();
    std::ifstream in(ZentrolPaths::join(paths_.systemUnits, serviceUnitName));
    if (!start || !in) return false;
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("ExecStart=")) return line == *start;
    return false;
}

bool SystemdHelperService::memberOfGroup() const
{
    const auto group = PeerCheck::groupID(paths_.group);
    return group && PeerCheck::userInGroup(paths_.uid, *group);
}

bool SystemdHelperService::changeableByOthers() const
{
    // The helper judges the app and itself by the files they run from.
    return !PeerCheck::changeableByOthers(paths_.appExecutable, paths_.copyOwner).empty() ||
           !PeerCheck::changeableByOthers(paths_.helperExecutable, paths_.copyOwner).empty();
}

namespace {

// Whether this process carries the group: a membership added during this
// login counts only from the next one.
bool processHasGroup(uint32_t gid)
{
    if (::getegid() == gid) return true;
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    return n >= 0 && std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

}  // namespace

HelperService::Status SystemdHelperService::status() const
{
    std::error_code ec;
    for (const char* unit : {socketUnitName, serviceUnitName})
        if (!fs::exists(ZentrolPaths::join(paths_.bundledUnits, unit), ec)) return Status::notFound;
    if (!fs::exists(paths_.helperExecutable, ec)) return Status::notFound;
    const std::string wanted =
        ZentrolPaths::join(ZentrolPaths::join(paths_.systemUnits, "sockets.target.wants"), socketUnitName);
    if (!fs::exists(ZentrolPaths::join(paths_.systemUnits, socketUnitName), ec) ||
        !fs::exists(ZentrolPaths::join(paths_.systemUnits, serviceUnitName), ec) ||
        !fs::exists(fs::symlink_status(wanted, ec)))
        return Status::notRegistered;
    // The helper admits the app its unit names, and only members of its
    // group may open its socket.
    if (!installedForThisApp() || !memberOfGroup() || changeableByOthers()) return Status::requiresApproval;
    if (paths_.uid != 0 && paths_.uid == ::getuid())
        if (const auto group = PeerCheck::groupID(paths_.group); !group || !processHasGroup(*group))
            return Status::requiresApproval;
    return Status::enabled;
}

std::optional<std::string> SystemdHelperService::approvalStep() const
{
    if (status() != Status::requiresApproval) return std::nullopt;
    if (changeableByOthers()) return onlyRootsCopy;
    if (!installedForThisApp() || !memberOfGroup()) return std::nullopt;
    return "Log out and back in to let Zentrol use its helper: the group \u201c" + paths_.group +
           "\u201d counts from your next login.";
}

std::optional<std::string> SystemdHelperService::registerCommand() const
{
    const auto unit = serviceUnit();
    if (!unit) return std::nullopt;
    // Programs by name: pkexec runs the line with root's own PATH.
    const std::string target = q(paths_.systemUnits);
    std::string line = "umask 022 && install -d -m 0755 " + target + " && install -m 0644 " +
                       q(ZentrolPaths::join(paths_.bundledUnits, socketUnitName)) + " " + target +
                       " && printf '%s' " + q(*unit) + " > " +
                       q(ZentrolPaths::join(paths_.systemUnits, serviceUnitName));
    line += " && { getent group " + q(paths_.group) + " >/dev/null || groupadd --system " + q(paths_.group) + "; }";
    if (!paths_.userName.empty())
        line += " && usermod -a -G " + q(paths_.group) + " " + q(paths_.userName);
    // A helper still running for another copy of the app starts again for this one.
    line += " && systemctl daemon-reload && systemctl enable --now " + std::string(socketUnitName) +
            " && systemctl try-restart " + std::string(serviceUnitName);
    return line;
}

std::string SystemdHelperService::unregisterCommand() const
{
    std::string line = "systemctl disable --now " + std::string(socketUnitName) + " " + serviceUnitName + "; rm -f";
    for (const char* unit : {socketUnitName, serviceUnitName})
        line += " " + q(ZentrolPaths::join(paths_.systemUnits, unit));
    return line + " && systemctl daemon-reload";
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

Expected<void, HelperService::Failure> SystemdHelperService::registerService()
{
    if (changeableByOthers()) return Unexpected{Failure{false, onlyRootsCopy}};
    const auto line = registerCommand();
    if (!line)
        return Unexpected{Failure{false, "Zentrol\u2019s folder can\u2019t be named in a service unit. Move Zentrol to a "
                                         "folder without line breaks in its name."}};
    return run(*line);
}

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
    const HelperService::Status before = service_.status();
    bool failed = false;
    if (auto registered = service_.registerService(); !registered) {
        // A registration that ends waiting for the group to take effect is
        // not a failure, nor is a dismissed prompt; one that left the helper
        // needing approval as it was (pkexec missing, say) is.
        const bool nowAwaitsApproval = service_.status() == HelperService::Status::requiresApproval &&
                                       before != HelperService::Status::requiresApproval;
        if (!registered.error().cancelled && !nowAwaitsApproval) {
            setError(registered.error().message);
            failed = true;
        }
    }
    setWorking(false);
    refresh();
    // Where a Mac opens its approval pane, say what is left to do here.
    if (state_ == State::needsApproval && !failed)
        if (auto step = service_.approvalStep()) setError(std::move(step));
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
    const bool sent = connection_.restoreAutomatic(
        -1, [self = QPointer<HelperManager>(this), goOn](bool) { onGuiThread(self, goOn); });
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
