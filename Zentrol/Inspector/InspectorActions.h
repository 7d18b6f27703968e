#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>

#include "Zentrol/Inspector/InspectorKit.h"
#include "Zentrol/Inspector/PendingSignal.h"

class QMenu;

namespace zentrol {

class ProcessMonitor;

// What the inspector hands to the desktop: the file manager, the clipboard,
// the save panel. Tests replace them.
struct DesktopActions {
    // Shows `path` selected in the file manager.
    static std::function<void(const std::string& path)> reveal;
    static std::function<void(const std::string& text)> copy;
    // Asks where to save `bytes` (proposing `fileName`) and writes them there.
    static std::function<void(QWidget* parent, const std::string& fileName, const std::string& bytes)> saveCSV;
};

// A kit dialog: a title, a message and a row of buttons, the last the default.
class InspectorAlert : public QDialog {
    Q_OBJECT
public:
    struct Button {
        QString title;
        bool destructive = false;
        std::function<void()> action;
    };
    InspectorAlert(const QString& title, const QString& message, std::vector<Button> buttons, QWidget* parent);
    const QString& title() const { return title_; }
    const QString& message() const { return message_; }
    // Presses button `index` as the user would.
    void press(int index);
    int buttonCount() const { return static_cast<int>(buttons_.size()); }
    QString buttonTitle(int index) const { return buttons_[static_cast<size_t>(index)].title; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString title_;
    QString message_;
    std::vector<Button> buttons_;
};

// Follows an app asked to quit: once it has gone its other processes get
// SIGTERM; still there after ten seconds, the user is offered Force Quit.
class QuitWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int pollMs = 250;
    static constexpr int deadlineMs = 10000;
    static constexpr int membersDelayMs = 3000;

    QuitWatch(PendingSignal request, SignalEnvironment environment, QWidget* dialogParent);

private:
    bool appGone() const;
    void poll();
    void offerForceQuit();

    PendingSignal request_;
    SignalEnvironment environment_;
    QPointer<QWidget> dialogParent_;
    int elapsedMs_ = 0;
};

// The one confirmation of a view's pending request: asks, re-checks the
// process, carries the request out and shows a failure.
class SignalConfirmation : public QObject {
    Q_OBJECT
public:
    SignalConfirmation(ProcessMonitor& monitor, QWidget* owner);

    // Replaces any request waiting and asks for this one.
    void request(PendingSignal pending);
    const std::optional<PendingSignal>& pending() const { return pending_; }
    const std::optional<std::string>& errorMessage() const { return error_; }
    InspectorAlert* dialog() const { return dialog_; }
    InspectorAlert* errorAlert() const { return errorAlert_; }

    void confirm();
    void cancel();

    // How requests are carried out; the live one unless a test sets its own.
    SignalEnvironment environment() const;
    void setEnvironmentHook(std::function<void(SignalEnvironment&)> hook) { hook_ = std::move(hook); }

signals:
    void changed();

private:
    void showError();

    ProcessMonitor& monitor_;
    QWidget* owner_;
    std::optional<PendingSignal> pending_;
    std::optional<std::string> error_;
    QPointer<InspectorAlert> dialog_;
    QPointer<InspectorAlert> errorAlert_;
    std::function<void(SignalEnvironment&)> hook_;
};

// The Send Signal submenu of one process; a choice files a request.
QMenu* makeSendSignalMenu(const ProcessRow& row, const ProcessMonitor& monitor,
                          std::function<void(PendingSignal)> file, QWidget* parent);

// The header's "More actions" button: Send Signal and, for an app bundle,
// "Show Info.plist…".
class InspectorMoreMenu : public InspectorButton {
    Q_OBJECT
public:
    InspectorMoreMenu(ProcessMonitor& monitor, QWidget* parent = nullptr);
    void setProcess(const ProcessRow& row, std::optional<std::string> bundlePath);
    // The menu as it would pop up now.
    QMenu* buildMenu();

signals:
    void fileRequest(PendingSignal request);
    void showInfoPlist();

private:
    ProcessMonitor& monitor_;
    ProcessRow row_;
    std::optional<std::string> bundlePath_;
};

// A bundle's Info.plist as XML, read off the GUI thread.
class InfoPlistSheet : public QDialog {
    Q_OBJECT
public:
    InfoPlistSheet(const QString& title, const QString& bundlePath, QWidget* parent = nullptr);
    bool loaded() const { return loaded_; }
    const std::optional<std::string>& text() const { return text_; }
    QString bodyText() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void showResult();

    QString bundlePath_;
    bool loaded_ = false;
    std::optional<std::string> text_;
    QWidget* body_ = nullptr;
    class QVBoxLayout* bodyLayout_ = nullptr;
};

}  // namespace zentrol
