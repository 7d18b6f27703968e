#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Expected.h"
#include "core/process/PendingSignal.h"
#include "core/process/ProcessRow.h"
#include "core/process/ProcessTarget.h"
#include "platform/linux/SignalDelivery.h"
#include "zentrol/desktop/RunningApplications.h"

class QLabel;

namespace zentrol {

class ProcessMonitor;

// What an offer on a listed row names, to be taken when the offer is shown
// and kept until the user chooses: the row's process, or for an app group's
// row the group's main process and members as they are grouped now.
ProcessTarget shownTarget(const ProcessMonitor& monitor, const ProcessRow& row);
// An app group's target from the group's own main pid and member rows.
std::optional<ProcessTarget> shownGroupTarget(const ProcessMonitor& monitor, std::optional<int32_t> mainPID,
                                              const std::string& name, const std::vector<ProcessRow>& rows);
// The identity check of an action taken on a target without a confirmation
// (a pause from its own sheet, a resume): the sentence when the live process
// has ended or its start time no longer matches, else none.
std::optional<std::string> liveRefusal(const ProcessTarget& target);

// The requests views file, with the monitor's view of which pids are apps.
// The start time is the one of the row the user saw.
std::optional<PendingSignal> quitRequest(const ProcessMonitor& monitor, std::optional<int32_t> pid,
                                         const std::string& name, const std::vector<ProcessRow>& rows, bool force);
PendingSignal requestForRow(const ProcessMonitor& monitor, const ProcessRow& row, PendingSignal::Kind kind,
                            ProcessSignal signal = ProcessSignal::hangup);

// How a polite quit is followed: how often the app is looked at, how long it
// has to quit before Force Quit is offered, and how long its other processes
// are left to end with it before they get SIGTERM.
struct QuitWatchTiming {
    int pollMs = 250;
    int deadlineMs = 10000;
    int membersDelayMs = 3000;
};

// What carrying out a request needs from the app: who the user is, the
// app's own pid, suspension through the monitor, the desktop's apps. The
// sender is the real one unless a test replaces it.
struct SignalEnvironment {
    using Sender = std::function<Expected<void, std::string>(int signal, const SignalTarget& target)>;

    uint32_t currentUID = 0;
    int32_t ownPID = 0;
    std::function<Expected<void, std::string>(bool pause, int32_t pid)> setSuspended;
    // The desktop app of a pid, when it has one.
    std::function<std::optional<RunningApplication>(int32_t pid)> runningApp;
    RunningApplications* applications = nullptr;
    // Called after an app accepted a polite quit, to watch it go.
    std::function<void(const PendingSignal&, const RunningApplication&)> watchQuit;
    // Called once a request that ends a process was delivered to it (a
    // paused one was continued with it, so the monitor forgets the pause).
    std::function<void(int32_t pid, std::optional<Date> startTime)> endingDelivered;
    QuitWatchTiming watchTiming;
    Sender send;

    // The live environment of the app's monitor (no quit watch).
    static SignalEnvironment of(ProcessMonitor& monitor);
    Expected<void, std::string> sendTo(int signal, const SignalTarget& target) const;
    void delivered(int signal, int32_t pid, std::optional<Date> startTime) const;
};

struct SignalActions {
    // Sends `signal` to each member that still is the process the user saw
    // and may be quit; members that are gone, reused, protected or without a
    // known start time are skipped. Answers how many sends failed.
    static int signalMembers(const std::vector<PendingSignal::Member>& members, int signal,
                             const SignalEnvironment& environment);
    // A confirmed quit or force quit of the request's process and members:
    // an app asked politely is watched, anything else gets SIGTERM or
    // SIGKILL through a pidfd. Nothing on success, else one sentence.
    static std::optional<std::string> deliverQuit(const PendingSignal& request, bool force,
                                                  const SignalEnvironment& environment);
    // Carries out a confirmed request after re-checking the process; nothing
    // on success, else the sentence to show. A request whose start time is
    // unknown is refused.
    static std::optional<std::string> perform(const PendingSignal& request, const SignalEnvironment& environment);
    // "1 process couldn't be signalled.", "2 processes couldn't be signalled."
    static std::optional<std::string> memberFailureText(int failures);
};

// A kit dialog: a title, a message and a row of buttons, the last the
// default. Texts are plain: process names never read as markup.
class ConfirmationAlert : public QDialog {
    Q_OBJECT
public:
    struct Button {
        QString title;
        bool destructive = false;
        std::function<void()> action;
    };
    // Which button Return presses: the last, where that is the one action
    // the user asked for, or the last that loses nothing, where the alert
    // offers what the user did not ask for or more than one way to act.
    enum class ReturnKey { last, lastSafe };
    ConfirmationAlert(const QString& title, const QString& message, std::vector<Button> buttons, QWidget* parent,
                      ReturnKey returnKey = ReturnKey::last);
    // The button Return presses.
    int returnButton() const { return returnButton_; }
    // Opens a failure's alert with its one OK button over `parent`; it goes
    // away when answered.
    static ConfirmationAlert* openNotice(const QString& title, const QString& message, QWidget* parent);
    const QString& title() const { return title_; }
    const QString& message() const { return message_; }
    // Presses button `index` as the user would.
    void press(int index);
    int buttonCount() const { return static_cast<int>(buttons_.size()); }
    QString buttonTitle(int index) const { return buttons_[static_cast<size_t>(index)].title; }
    bool isDestructive(int index) const { return buttons_[static_cast<size_t>(index)].destructive; }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    QString title_;
    QString message_;
    std::vector<Button> buttons_;
    int returnButton_ = -1;
    QLabel* heading_ = nullptr;
    QLabel* body_ = nullptr;
};

// Follows an app asked to quit: once it has gone its other processes get
// SIGTERM; still there after ten seconds, the user is offered Force Quit.
class QuitWatch : public QObject {
    Q_OBJECT
public:
    QuitWatch(PendingSignal request, SignalEnvironment environment, QWidget* dialogParent);

    // The "hasn’t quit" offer's texts for an app's name.
    static QString offerTitle(const std::string& name);
    static QString offerMessage();

private:
    bool appGone() const;
    void poll();
    void offerForceQuit();

    PendingSignal request_;
    SignalEnvironment environment_;
    QPointer<QWidget> dialogParent_;
    int elapsedMs_ = 0;
};

// The one confirmation of a view's pending request: a dialog names the
// action, its target and its consequences; confirming re-checks that the pid
// still names the process the user saw and that the safety rules allow the
// action, then acts. A failure stays in an alert titled "Couldn't signal the
// process" until the user dismisses it.
//
// A view that offers actions on processes keeps one and files requests; it
// never signals by itself:
//
//     confirmation_ = new SignalConfirmation(monitor, this);
//     confirmation_->request(*quitRequest(monitor, pid, name, rows, false));
//
// GUI thread only.
class SignalConfirmation : public QObject {
    Q_OBJECT
public:
    SignalConfirmation(ProcessMonitor& monitor, QWidget* owner);
    // Closes a question still open: nothing is left to answer it. A failure
    // alert stays until the user dismisses it.
    ~SignalConfirmation() override;

    // Replaces any request waiting and asks for this one.
    void request(PendingSignal pending);
    const std::optional<PendingSignal>& pending() const { return pending_; }
    const std::optional<std::string>& errorMessage() const { return error_; }
    ConfirmationAlert* dialog() const { return dialog_; }
    ConfirmationAlert* errorAlert() const { return errorAlert_; }

    void confirm();
    void cancel();
    // Closes the failure alert.
    void dismissError();
    // Shows a failure of an action taken elsewhere (a timed pause, say) in the
    // same alert; none clears nothing.
    void showError(std::optional<std::string> message);

    // How requests are carried out; the live one unless a test sets its own.
    SignalEnvironment environment() const;
    void setEnvironmentHook(std::function<void(SignalEnvironment&)> hook) { hook_ = std::move(hook); }

signals:
    // The pending request or the error changed.
    void changed();
    // After a confirmed request was carried out; `error` is none on success.
    void performed(const PendingSignal& request, const std::optional<std::string>& error);

private:
    void openErrorAlert();

    ProcessMonitor& monitor_;
    QPointer<QWidget> owner_;
    std::optional<PendingSignal> pending_;
    std::optional<std::string> error_;
    QPointer<ConfirmationAlert> dialog_;
    QPointer<ConfirmationAlert> errorAlert_;
    std::function<void(SignalEnvironment&)> hook_;
};

}  // namespace zentrol
