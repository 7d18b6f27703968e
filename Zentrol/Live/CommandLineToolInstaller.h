#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>

namespace zentrol {

// Makes the bundled `zentrol` command callable from a shell: a link in
// /usr/local/bin (directly, or with one administrator prompt) or in
// ~/.local/bin. The file system is the only truth: `refresh()` reads it
// after every change. GUI thread only.
class CommandLineToolInstaller : public QObject {
    Q_OBJECT
public:
    // What the administrator prompt gave: done, dismissed, or a failure
    // with the text to show (empty when the command said nothing).
    struct AdministratorResult {
        enum class Outcome { done, cancelled, failed };
        Outcome outcome = Outcome::done;
        std::string message;
    };
    using AdministratorRunner = std::function<AdministratorResult(const std::string& commandLine)>;

    // Where to put the link when /usr/local/bin needs a password or holds
    // another program's zentrol.
    enum class Choice { systemFolder, userFolder, cancel };
    using Chooser = std::function<Choice(bool systemLinkIsForeign)>;

    struct Paths {
        std::string tool;          // the command inside the app
        std::string home;          // the user's home folder
        std::string systemFolder;  // "/usr/local/bin"
    };

    static constexpr const char* missingToolMessage =
        "The command-line tool is missing from this copy of Zentrol. Download Zentrol again.";
    static constexpr const char* userLinkTakenMessage = "Another file named zentrol is already in ~/.local/bin.";
    static constexpr const char* systemFolderFailedMessage = "Couldn't change /usr/local/bin.";

    CommandLineToolInstaller(Paths paths, AdministratorRunner administrator, Chooser chooser,
                             QObject* parent = nullptr);

    // The installer for this copy of the app: pkexec for the administrator;
    // the app hands it the question that asks where.
    static CommandLineToolInstaller& shared();
    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

    std::string systemLink() const;
    std::string userLink() const;

    const std::optional<std::string>& installedPath() const { return installedPath_; }
    bool isWorking() const { return working_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    bool isInstalledInUserFolder() const { return installedPath_ && *installedPath_ == userLink(); }
    bool isToolInBundle() const;
    // The installed path with the home folder written as "~".
    std::string displayPath() const;

    void refresh();
    void install();
    void uninstall();
    void runAsAdministrator(const std::string& commandLine);

    // `pkexec /bin/sh -c LINE`: 126 is a dismissed prompt.
    static AdministratorResult runWithPkexec(const std::string& commandLine);

signals:
    void changed();

private:
    void setError(std::optional<std::string> message);
    void setWorking(bool working);

    Paths paths_;
    AdministratorRunner administrator_;
    Chooser chooser_;
    std::optional<std::string> installedPath_;
    bool working_ = false;
    std::optional<std::string> errorMessage_;
};

}  // namespace zentrol
