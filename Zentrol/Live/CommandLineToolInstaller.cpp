#include "Zentrol/Live/CommandLineToolInstaller.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>

#include <filesystem>
#include <cctype>
#include <variant>

#include "core/cli/ZentrolCLIInstall.h"
#include "core/common/ZentrolPaths.h"

namespace zentrol {

namespace {

namespace fs = std::filesystem;
using Install = ZentrolCLIInstall;

bool isOurs(const Install::LinkState& state)
{
    return std::holds_alternative<Install::Installed>(state) || std::holds_alternative<Install::Stale>(state);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string sentence(const std::error_code& error)
{
    std::string text = error.message();
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string bundledTool()
{
    // Contents/MacOS/Zentrol → the bundle → Contents/Helpers/zentrol.
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    const std::string bundle = ZentrolPaths::folderOf(ZentrolPaths::folderOf(ZentrolPaths::folderOf(executable)));
    return ZentrolPaths::join(bundle, ZentrolPaths::toolPathInApp);
}

}  // namespace

CommandLineToolInstaller::CommandLineToolInstaller(Paths paths, AdministratorRunner administrator, Chooser chooser,
                                                   QObject* parent)
    : QObject(parent), paths_(std::move(paths)), administrator_(std::move(administrator)), chooser_(std::move(chooser))
{
    refresh();
}

CommandLineToolInstaller& CommandLineToolInstaller::shared()
{
    static CommandLineToolInstaller* installer = new CommandLineToolInstaller(
        Paths{bundledTool(), ZentrolPaths::homeFolder(), std::string(ZentrolPaths::systemLinkFolder)}, &runWithPkexec,
        Chooser{});
    return *installer;
}

std::string CommandLineToolInstaller::systemLink() const
{
    return ZentrolPaths::join(paths_.systemFolder, ZentrolPaths::commandName);
}

std::string CommandLineToolInstaller::userLink() const
{
    return ZentrolPaths::join(ZentrolPaths::userLinkFolder(paths_.home), ZentrolPaths::commandName);
}

bool CommandLineToolInstaller::isToolInBundle() const
{
    std::error_code ec;
    return fs::is_regular_file(paths_.tool, ec) && ::access(paths_.tool.c_str(), X_OK) == 0;
}

std::string CommandLineToolInstaller::displayPath() const
{
    if (!installedPath_) return {};
    return replaceAll(*installedPath_, paths_.home, "~");
}

void CommandLineToolInstaller::refresh()
{
    std::optional<std::string> found;
    for (const std::string& link : {systemLink(), userLink()}) {
        if (std::holds_alternative<Install::Installed>(Install::linkState(link, paths_.tool))) {
            found = link;
            break;
        }
    }
    if (found == installedPath_) return;
    installedPath_ = std::move(found);
    emit changed();
}

void CommandLineToolInstaller::install()
{
    setError(std::nullopt);
    if (!isToolInBundle()) {
        setError(std::string(missingToolMessage));
        return;
    }
    const auto systemState = Install::linkState(systemLink(), paths_.tool);
    const bool foreign = std::holds_alternative<Install::Foreign>(systemState);
    if (!foreign && ::access(paths_.systemFolder.c_str(), W_OK) == 0 && !Install::install(systemLink(), paths_.tool)) {
        refresh();
        return;
    }
    switch (chooser_ ? chooser_(foreign) : Choice::cancel) {
    case Choice::userFolder:
        if (const std::error_code error = Install::install(userLink(), paths_.tool)) {
            // The sentence about another file only when another file is there.
            const bool taken = std::holds_alternative<Install::Foreign>(Install::linkState(userLink(), paths_.tool));
            setError(taken ? std::string(userLinkTakenMessage)
                           : "Couldn't install zentrol in ~/.local/bin: " + sentence(error) + ".");
        }
        break;
    case Choice::systemFolder:
        if (const auto command = Install::installCommand(systemLink(), paths_.tool, paths_.systemFolder))
            runAsAdministrator(*command);
        break;
    case Choice::cancel: break;
    }
    refresh();
}

void CommandLineToolInstaller::uninstall()
{
    setError(std::nullopt);
    for (const std::string& link : {systemLink(), userLink()}) {
        if (!isOurs(Install::linkState(link, paths_.tool))) continue;
        const std::error_code error = Install::uninstall(link, paths_.tool);
        if (!error) continue;
        // Administrator rights only for the system folder; the user's own
        // folder is never touched as root.
        if (const auto command = Install::uninstallCommand(link, paths_.systemFolder)) {
            runAsAdministrator(*command);
        } else {
            setError("Couldn't remove " + replaceAll(link, paths_.home, "~") + ": " + sentence(error) + ".");
        }
    }
    refresh();
}

void CommandLineToolInstaller::runAsAdministrator(const std::string& commandLine)
{
    setWorking(true);
    const AdministratorResult result = administrator_(commandLine);
    switch (result.outcome) {
    case AdministratorResult::Outcome::done:
    case AdministratorResult::Outcome::cancelled: break;
    case AdministratorResult::Outcome::failed:
        setError(result.message.empty() ? std::string(systemFolderFailedMessage) : result.message);
        break;
    }
    setWorking(false);
}

CommandLineToolInstaller::AdministratorResult CommandLineToolInstaller::runWithPkexec(const std::string& commandLine)
{
    QProcess process;
    process.start(QStringLiteral("pkexec"),
                  {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QString::fromStdString(commandLine)});
    if (!process.waitForStarted()) return {AdministratorResult::Outcome::failed, "pkexec isn't available."};
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 126)
        return {AdministratorResult::Outcome::cancelled, {}};
    return {AdministratorResult::Outcome::failed, QString::fromLocal8Bit(process.readAllStandardError()).trimmed().toStdString()};
}

void CommandLineToolInstaller::setError(std::optional<std::string> message)
{
    if (message == errorMessage_) return;
    errorMessage_ = std::move(message);
    emit changed();
}

void CommandLineToolInstaller::setWorking(bool working)
{
    if (working == working_) return;
    working_ = working;
    emit changed();
}

}  // namespace zentrol
