#include "Zentrol/Overview/SignalConfirmation.h"

#include <QMessageBox>
#include <QPushButton>

#include <csignal>

#include "Zentrol/App/ProcessMonitor.h"
#include "core/process/ProcessSafety.h"
#include "platform/linux/SignalDelivery.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {
namespace {

using Failure = std::optional<std::string>;

std::optional<Date> liveStart(int32_t pid)
{
    const auto identity = LiveProcessIdentity::read(pid);
    return identity ? identity->startTime : std::nullopt;
}

Failure failureOf(const Expected<void, std::string>& result)
{
    if (result) return std::nullopt;
    return result.error();
}

// Quit or force quit: the app's own quit when it has windows and the quit is
// polite, else SIGTERM or SIGKILL through a pidfd; every member is checked
// the same way before it is signalled. A member that is gone (often because
// the app took its helpers with it) is not a failure.
Failure deliverQuit(const PendingSignal& request, const LiveProcessIdentity& live, ProcessMonitor& monitor)
{
    const bool force = request.kind == PendingSignal::Kind::forceQuit;
    const int signal = force ? SIGKILL : SIGTERM;
    Failure failure;
    const auto app = monitor.runningApps().find(request.pid);
    if (!force && request.isGUIApp && app != monitor.runningApps().end())
        failure = failureOf(monitor.runningApplications().terminate(app->second, request.startTime));
    else
        failure = failureOf(sendSignal(signal, SignalTarget{request.pid, request.startTime, std::nullopt, live.uid}));
    if (failure) return failure;
    for (const auto& member : request.members) {
        if (member.pid < 1 || member.pid == request.pid) continue;
        if (ProcessSafety::quitRefusal(member.pid, member.name, monitor.ownPID())) continue;
        const auto memberLive = LiveProcessIdentity::read(member.pid);
        if (!memberLive || ProcessSafety::quitRefusal(member.pid, memberLive->name, monitor.ownPID())) continue;
        (void)sendSignal(signal, SignalTarget{member.pid, member.startTime, std::nullopt, memberLive->uid});
    }
    return std::nullopt;
}

}  // namespace

SignalConfirmation::SignalConfirmation(ProcessMonitor& monitor, QWidget* parent)
    : QObject(parent), monitor_(monitor), parent_(parent)
{
}

QMessageBox* SignalConfirmation::dialog() const { return dialog_.data(); }
QMessageBox* SignalConfirmation::errorAlert() const { return alert_.data(); }

std::optional<PendingSignal> SignalConfirmation::quitRequest(const ProcessMonitor& monitor, std::optional<int32_t> pid,
                                                             const std::string& name,
                                                             const std::vector<ProcessRow>& rows, bool force)
{
    int32_t target = 0;
    if (pid) target = *pid;
    else if (!rows.empty()) target = rows.front().sample.pid;
    else return std::nullopt;

    PendingSignal request = PendingSignal::of(force ? PendingSignal::Kind::forceQuit : PendingSignal::Kind::quit,
                                              target, name, liveStart(target));
    request.isGUIApp = monitor.runningApps().contains(target);
    for (const auto& row : rows) {
        const auto& sample = row.sample;
        if (sample.pid == target || sample.pid < 1) continue;
        std::optional<uint64_t> memory = sample.footprintBytes ? sample.footprintBytes : sample.residentBytes;
        request.members.push_back({sample.pid, sample.name, sample.startTime, memory});
    }
    return request;
}

PendingSignal SignalConfirmation::request(const ProcessMonitor& monitor, PendingSignal::Kind kind, int32_t pid,
                                          const std::string& name, ProcessSignal signal)
{
    PendingSignal request = PendingSignal::of(kind, pid, name, liveStart(pid));
    request.signal = signal;
    request.isGUIApp = monitor.runningApps().contains(pid);
    return request;
}

std::optional<std::string> SignalConfirmation::perform(const PendingSignal& request, ProcessMonitor& monitor)
{
    const auto live = LiveProcessIdentity::read(request.pid);
    if (auto refused = ProcessSafety::identityRefusal(live.has_value(), request.startTime,
                                                      live ? live->startTime : std::nullopt))
        return refused;
    // identityRefusal answers for a missing process, so `live` is set from here on.
    switch (request.kind) {
    case PendingSignal::Kind::quit:
    case PendingSignal::Kind::forceQuit:
        if (auto refused = ProcessSafety::quitRefusal(request.pid, request.name, monitor.ownPID())) return refused;
        if (auto refused = ProcessSafety::quitRefusal(request.pid, live->name, monitor.ownPID())) return refused;
        return deliverQuit(request, *live, monitor);
    case PendingSignal::Kind::suspend:
        if (auto refused = ProcessSafety::suspendRefusal(request.pid, live->name, live->path, live->uid,
                                                         monitor.currentUID(), monitor.ownPID()))
            return refused;
        return failureOf(monitor.setSuspended(true, request.pid));
    case PendingSignal::Kind::resume: return failureOf(monitor.setSuspended(false, request.pid));
    case PendingSignal::Kind::signal:
        for (const std::string* name : {&request.name, &live->name})
            if (auto refused = processSignalRefusal(request.pid, *name, live->uid, monitor.currentUID(), monitor.ownPID()))
                return refused;
        return failureOf(sendSignal(request.signal, SignalTarget{request.pid, request.startTime, std::nullopt, live->uid}));
    }
    return std::nullopt;
}

void SignalConfirmation::request(PendingSignal request)
{
    if (dialog_) {
        dialog_->disconnect(this);
        dialog_->close();
        dialog_->deleteLater();
    }
    pending_ = std::move(request);
    emit pendingChanged();

    auto* box = new QMessageBox(parent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(pending_->isDestructive() ? QMessageBox::Warning : QMessageBox::Question);
    box->setWindowTitle(QString::fromStdString(pending_->title()));
    box->setText(QString::fromStdString(pending_->title()));
    box->setInformativeText(QString::fromStdString(pending_->message()));
    auto* confirm = box->addButton(QString::fromStdString(pending_->confirmTitle()),
                                   pending_->isDestructive() ? QMessageBox::DestructiveRole : QMessageBox::AcceptRole);
    confirm->setObjectName("confirm");
    auto* cancel = box->addButton(QMessageBox::Cancel);
    cancel->setText("Cancel");
    cancel->setObjectName("cancel");
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    dialog_ = box;
    // Closing the dialog by any means clears the request; only the confirm button acts.
    connect(box, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton* button) {
        if (button == confirm) this->confirm();
        else clearPending();
    });
    connect(box, &QObject::destroyed, this, [this] { clearPending(); });
    box->open();
}

void SignalConfirmation::confirm()
{
    if (!pending_) return;
    const PendingSignal request = *pending_;
    auto error = perform(request, monitor_);
    clearPending();
    emit performed(request, error);
    showError(std::move(error));
}

void SignalConfirmation::clearPending()
{
    if (!pending_) return;
    pending_.reset();
    emit pendingChanged();
}

void SignalConfirmation::showError(std::optional<std::string> message)
{
    errorMessage_ = std::move(message);
    if (!errorMessage_) return;
    if (alert_) alert_->close();
    auto* alert = new QMessageBox(parent_);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setIcon(QMessageBox::Warning);
    alert->setWindowTitle("Couldn't signal the process");
    alert->setText("Couldn't signal the process");
    alert->setInformativeText(QString::fromStdString(*errorMessage_));
    auto* ok = alert->addButton(QMessageBox::Ok);
    ok->setText("OK");
    alert->setEscapeButton(ok);
    alert_ = alert;
    connect(alert, &QObject::destroyed, this, [this] { errorMessage_.reset(); });
    alert->open();
}

}  // namespace zentrol
