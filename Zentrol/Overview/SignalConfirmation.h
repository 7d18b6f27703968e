#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/process/PendingSignal.h"
#include "core/process/ProcessRow.h"

class QMessageBox;
class QWidget;

namespace zentrol {

class ProcessMonitor;

// Confirms an action on a process before anything is sent: a dialog names
// the action, its target and its consequences; confirming re-checks that the
// pid still names the process the user saw (start time, by pidfd) and that
// the safety rules allow the action, then acts. A failure shows in an alert
// titled "Couldn't signal the process".
//
// A view that offers actions on processes keeps one SignalConfirmation and
// calls `request(...)` from its action; it never signals by itself:
//
//     confirmation_ = new SignalConfirmation(monitor, this);
//     confirmation_->request(*SignalConfirmation::quitRequest(monitor, pid, name, rows, false));
//
// GUI thread only.
class SignalConfirmation : public QObject {
    Q_OBJECT
public:
    SignalConfirmation(ProcessMonitor& monitor, QWidget* parent);

    // The quit or force quit of a process or an app group: the given pid, else
    // the first row's; none without either. Other rows (pid ≥ 1, not the
    // target) become members; the start time is read from the live process.
    static std::optional<PendingSignal> quitRequest(const ProcessMonitor& monitor, std::optional<int32_t> pid,
                                                    const std::string& name, const std::vector<ProcessRow>& rows,
                                                    bool force);
    // Any other kind for one process, with its live start time.
    static PendingSignal request(const ProcessMonitor& monitor, PendingSignal::Kind kind, int32_t pid,
                                 const std::string& name, ProcessSignal signal = ProcessSignal::hangup);

    // Carries out a confirmed request now: the error sentence, or none when it
    // was done. Refuses a request without a known start time.
    static std::optional<std::string> perform(const PendingSignal& request, ProcessMonitor& monitor);

    // Shows the confirmation for `request` (replacing one that is open).
    void request(PendingSignal request);
    const std::optional<PendingSignal>& pending() const { return pending_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    // The open dialog and alert, for tests and for closing with the view.
    QMessageBox* dialog() const;
    QMessageBox* errorAlert() const;
    // Shows a failure of an action taken elsewhere (a pause, say) in the same alert.
    void showError(std::optional<std::string> message);

signals:
    // After a confirmed request was performed; `error` is none on success.
    void performed(const PendingSignal& request, const std::optional<std::string>& error);
    void pendingChanged();

private:
    void confirm();
    void clearPending();

    ProcessMonitor& monitor_;
    QPointer<QWidget> parent_;
    std::optional<PendingSignal> pending_;
    std::optional<std::string> errorMessage_;
    QPointer<QMessageBox> dialog_;
    QPointer<QMessageBox> alert_;
};

}  // namespace zentrol
