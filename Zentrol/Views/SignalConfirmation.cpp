#include "Zentrol/Views/SignalConfirmation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Views/HUDTheme.h"
#include "core/process/ProcessSafety.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraType.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {
namespace {

std::optional<Date> liveStart(int32_t pid)
{
    const auto identity = LiveProcessIdentity::read(pid);
    return identity ? identity->startTime : std::nullopt;
}

// The signal a request sends, where it sends one.
std::optional<int> signalNumber(const PendingSignal& request)
{
    switch (request.kind) {
    case PendingSignal::Kind::quit: return SIGTERM;
    case PendingSignal::Kind::forceQuit: return SIGKILL;
    case PendingSignal::Kind::signal: return ProcessSignalProfile::current().number(request.signal);
    case PendingSignal::Kind::suspend:
    case PendingSignal::Kind::resume: return std::nullopt;
    }
    return std::nullopt;
}

// Why the request is refused before anything is asked: the process is the
// operating system's own, or Zentrol itself, as the user was shown it.
std::optional<std::string> refusalBeforeAsking(const PendingSignal& request, int32_t ownPID)
{
    switch (request.kind) {
    case PendingSignal::Kind::quit:
    case PendingSignal::Kind::forceQuit:
    case PendingSignal::Kind::signal: return ProcessSafety::quitRefusal(request.pid, request.name, request.runs, ownPID);
    case PendingSignal::Kind::suspend: return ProcessSafety::systemRefusal(request.pid, request.name, request.runs);
    case PendingSignal::Kind::resume: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// --- Requests ---------------------------------------------------------------

std::optional<ProcessTarget> shownGroupTarget(const ProcessMonitor& monitor, std::optional<int32_t> mainPID,
                                              const std::string& name, const std::vector<ProcessRow>& rows)
{
    const ProcessMonitor* m = &monitor;
    return ProcessTarget::ofGroup(
        mainPID, name, rows, [m](int32_t p) { return m->runningApps().contains(p); },
        [m](int32_t p) -> std::optional<Date> {
            // A target the user saw only by pid (a port's owner, an app's main
            // process): the monitor's row, else the live process.
            if (const ProcessRow* row = m->row(p); row && row->sample.startTime) return row->sample.startTime;
            return liveStart(p);
        });
}

ProcessTarget shownTarget(const ProcessMonitor& monitor, const ProcessRow& row)
{
    if (row.sample.pid < 0) {
        for (const AppGroup& group : monitor.grouping().groups) {
            if (group.id != row.sample.pid) continue;
            if (auto target = shownGroupTarget(monitor, group.mainPID, row.sample.name, group.members)) return *target;
        }
    }
    return ProcessTarget::ofRow(row, monitor.runningApps().contains(row.sample.pid));
}

std::optional<std::string> liveRefusal(const ProcessTarget& target)
{
    const auto live = LiveProcessIdentity::read(target.pid);
    return target.refusal(live.has_value(), live ? live->startTime : std::nullopt);
}

std::optional<PendingSignal> quitRequest(const ProcessMonitor& monitor, std::optional<int32_t> pid,
                                         const std::string& name, const std::vector<ProcessRow>& rows, bool force)
{
    const auto target = shownGroupTarget(monitor, pid, name, rows);
    if (!target) return std::nullopt;
    return target->request(force ? PendingSignal::Kind::forceQuit : PendingSignal::Kind::quit);
}

PendingSignal requestForRow(const ProcessMonitor& monitor, const ProcessRow& row, PendingSignal::Kind kind,
                            ProcessSignal signal)
{
    return ProcessTarget::ofRow(row, monitor.runningApps().contains(row.sample.pid)).request(kind, signal);
}

// --- Delivery ---------------------------------------------------------------

SignalEnvironment SignalEnvironment::of(ProcessMonitor& monitor)
{
    SignalEnvironment env;
    env.currentUID = monitor.currentUID();
    env.ownPID = monitor.ownPID();
    ProcessMonitor* m = &monitor;
    env.setSuspended = [m](bool pause, int32_t pid) { return m->setSuspended(pause, pid); };
    env.runningApp = [m](int32_t pid) -> std::optional<RunningApplication> {
        const auto& apps = m->runningApps();
        const auto it = apps.find(pid);
        if (it == apps.end()) return std::nullopt;
        return it->second;
    };
    env.applications = &monitor.runningApplications();
    env.endingDelivered = [m](int32_t pid, std::optional<Date> startTime) { m->endingDelivered(pid, startTime); };
    return env;
}

Expected<void, std::string> SignalEnvironment::sendTo(int signal, const SignalTarget& target) const
{
    if (send) return send(signal, target);
    return sendSignal(signal, target);
}

void SignalEnvironment::delivered(int signal, int32_t pid, std::optional<Date> startTime) const
{
    if (endsProcess(signal) && endingDelivered) endingDelivered(pid, startTime);
}

int SignalActions::signalMembers(const std::vector<PendingSignal::Member>& members, int signal,
                                 const SignalEnvironment& environment)
{
    int failures = 0;
    for (const auto& member : members) {
        const auto identity = LiveProcessIdentity::read(member.pid);
        if (!identity) continue;
        // Unknown start times prove nothing: such a member is skipped too.
        if (ProcessSafety::identityRefusal(true, member.startTime, identity->startTime)) continue;
        const auto runs = ProcessSafety::runs(identity->kernelThread);
        if (ProcessSafety::quitRefusal(member.pid, member.name, runs, environment.ownPID)) continue;
        if (ProcessSafety::quitRefusal(member.pid, identity->name, runs, environment.ownPID)) continue;
        if (!environment.sendTo(signal, SignalTarget{member.pid, member.startTime, std::nullopt, std::nullopt}))
            ++failures;
        else
            environment.delivered(signal, member.pid, member.startTime);
    }
    return failures;
}

std::optional<std::string> SignalActions::memberFailureText(int failures)
{
    if (failures == 1) return std::string("1 process couldn't be signalled.");
    if (failures > 1) return std::to_string(failures) + " processes couldn't be signalled.";
    return std::nullopt;
}

std::optional<std::string> SignalActions::deliverQuit(const PendingSignal& request, bool force,
                                                      const SignalEnvironment& environment)
{
    const int signal = force ? SIGKILL : SIGTERM;
    const SignalTarget target{request.pid, request.startTime, std::nullopt, std::nullopt};
    std::optional<std::string> error;
    const auto app = environment.runningApp ? environment.runningApp(request.pid) : std::nullopt;
    const bool askPolitely = app && !force && environment.applications;
    if (askPolitely) {
        // An app is asked to close its windows, as its own Quit would.
        if (auto asked = environment.applications->terminate(*app, request.startTime); !asked) {
            error = "“" + request.name + "” didn't accept the request to quit. Try Force Quit.";
        } else {
            environment.delivered(signal, request.pid, request.startTime);
            if (environment.watchQuit) environment.watchQuit(request, *app);
        }
    } else if (auto sent = environment.sendTo(signal, target); !sent) {
        error = sent.error();
    } else {
        environment.delivered(signal, request.pid, request.startTime);
    }
    // An app asked politely keeps its other processes: the watch sends them
    // SIGTERM once it has quit, and an app that refused keeps them all.
    int failures = 0;
    if (!request.members.empty() && !askPolitely) failures = signalMembers(request.members, signal, environment);
    if (error) return error;
    return memberFailureText(failures);
}

std::optional<std::string> SignalActions::perform(const PendingSignal& request, const SignalEnvironment& environment)
{
    const auto identity = LiveProcessIdentity::read(request.pid);
    // Refuses a gone process, a reused pid and an unknown start time alike.
    if (auto refused = ProcessSafety::identityRefusal(identity.has_value(), request.startTime,
                                                      identity ? identity->startTime : std::nullopt))
        return refused;
    // What the kernel marks now, or what the user was shown.
    const auto runs = identity->kernelThread ? ProcessSafety::Runs::kernelCode : request.runs;
    switch (request.kind) {
    case PendingSignal::Kind::quit:
    case PendingSignal::Kind::forceQuit:
        for (const std::string* name : {&request.name, &identity->name})
            if (auto refused = ProcessSafety::quitRefusal(request.pid, *name, runs, environment.ownPID)) return refused;
        return deliverQuit(request, request.kind == PendingSignal::Kind::forceQuit, environment);
    case PendingSignal::Kind::suspend:
        if (auto refused = ProcessSafety::suspendRefusal(request.pid, identity->name, identity->path, runs,
                                                         identity->uid, environment.currentUID, environment.ownPID))
            return refused;
        [[fallthrough]];
    case PendingSignal::Kind::resume: {
        if (!environment.setSuspended) return std::string("The process can't be paused here.");
        auto done = environment.setSuspended(request.kind == PendingSignal::Kind::suspend, request.pid);
        if (!done) return done.error();
        return std::nullopt;
    }
    case PendingSignal::Kind::signal: {
        const auto& profile = ProcessSignalProfile::current();
        for (const std::string* name : {&request.name, &identity->name})
            if (auto refused = processSignalRefusal(request.signal, profile, request.pid, *name, runs, identity->uid,
                                                    environment.currentUID, environment.ownPID))
                return refused;
        const auto number = profile.number(request.signal);
        if (!number) return profile.unavailableReason(request.signal);
        if (auto sent = environment.sendTo(*number, SignalTarget{request.pid, request.startTime, std::nullopt,
                                                                  identity->uid});
            !sent)
            return sent.error();
        environment.delivered(*number, request.pid, request.startTime);
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// --- Alert ------------------------------------------------------------------

ConfirmationAlert::ConfirmationAlert(const QString& title, const QString& message, std::vector<Button> buttons,
                                     QWidget* parent, ReturnKey returnKey)
    : QDialog(parent), title_(title), message_(message), buttons_(std::move(buttons))
{
    returnButton_ = static_cast<int>(buttons_.size()) - 1;
    if (returnKey == ReturnKey::lastSafe)
        while (returnButton_ > 0 && buttons_[static_cast<size_t>(returnButton_)].destructive) --returnButton_;
    setWindowTitle(title);
    setModal(true);
    // The owner window's palette follows the appearance; so do the texts here
    // when it changes while the alert is open.
    setAttribute(Qt::WA_WindowPropagation);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    heading_ = new QLabel(title, this);
    heading_->setTextFormat(Qt::PlainText);
    heading_->setWordWrap(true);
    heading_->setFont(HalvoraType::font(HalvoraType::Style::headline));
    layout->addWidget(heading_);
    if (!message.isEmpty()) {
        body_ = new QLabel(message, this);
        body_->setTextFormat(Qt::PlainText);
        body_->setWordWrap(true);
        body_->setFont(HalvoraType::font(HalvoraType::Style::callout));
        layout->addWidget(body_);
    }
    layout->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const bool last = i + 1 == buttons_.size();
        // A choice that ends or loses something reads as such, never as the
        // inviting accent button, even where it is the one Return presses.
        const auto kind = buttons_[i].destructive ? HalvoraButton::Kind::destructive
                          : last                  ? HalvoraButton::Kind::prominent
                                                  : HalvoraButton::Kind::quiet;
        auto* button = new HalvoraButton(buttons_[i].title, kind, this);
        // The title is only shown: an "&" in it makes no shortcut.
        button->setShortcut(QKeySequence());
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        // Return presses the button that holds the focus.
        if (static_cast<int>(i) == returnButton_) button->setFocus();
        connect(button, &QAbstractButton::clicked, this, [this, i] { press(static_cast<int>(i)); });
        row->addWidget(button);
    }
    layout->addLayout(row);
    setMinimumWidth(380);
    setMaximumWidth(460);
    applyColors();
    // An appearance set on the window (or the desktop's) changes no palette.
    connect(static_cast<HalvoraEnvironmentNotifier*>(HalvoraEnvironment::notifier()),
            &HalvoraEnvironmentNotifier::changed, this, &ConfirmationAlert::applyColors);
}

ConfirmationAlert* ConfirmationAlert::openNotice(const QString& title, const QString& message, QWidget* parent)
{
    auto* alert = new ConfirmationAlert(title, message, {{QStringLiteral("OK"), false, {}}}, parent);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    if (parent) alert->setWindowModality(Qt::WindowModal);
    alert->open();
    return alert;
}

void ConfirmationAlert::applyColors()
{
    const HUDTheme theme = HUDTheme::of(this);
    const auto paint = [](QLabel* label, const QColor& color) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, color);
        if (p != label->palette()) label->setPalette(p);
    };
    paint(heading_, theme.text());
    if (body_) paint(body_, theme.textSecondary());
    update();
}

void ConfirmationAlert::press(int index)
{
    const auto action = buttons_[static_cast<size_t>(index)].action;
    accept();
    if (action) action();
}

void ConfirmationAlert::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        if (heading_) applyColors();
        update();
    }
}

void ConfirmationAlert::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HUDTheme::of(this).elevated());
}

// --- Quit watch -------------------------------------------------------------

QuitWatch::QuitWatch(PendingSignal request, SignalEnvironment environment, QWidget* dialogParent)
    : QObject(QCoreApplication::instance()), request_(std::move(request)), environment_(std::move(environment)),
      dialogParent_(dialogParent)
{
    QTimer::singleShot(environment_.watchTiming.pollMs, this, &QuitWatch::poll);
}

QString QuitWatch::offerTitle(const std::string& name) { return QString::fromStdString("“" + name + "” hasn’t quit"); }

QString QuitWatch::offerMessage()
{
    return QStringLiteral("It may be waiting for you to save a document. Force Quit stops it immediately, and unsaved "
                          "changes are lost.");
}

bool QuitWatch::appGone() const
{
    const auto identity = LiveProcessIdentity::read(request_.pid);
    return !identity || ProcessSafety::identityRefusal(true, request_.startTime, identity->startTime).has_value();
}

void QuitWatch::poll()
{
    const QuitWatchTiming& timing = environment_.watchTiming;
    elapsedMs_ += timing.pollMs;
    if (appGone()) {
        if (request_.members.empty()) {
            deleteLater();
            return;
        }
        QTimer::singleShot(timing.membersDelayMs, this, [this] {
            (void)SignalActions::signalMembers(request_.members, SIGTERM, environment_);
            deleteLater();
        });
        return;
    }
    if (elapsedMs_ >= timing.deadlineMs) {
        offerForceQuit();
        return;
    }
    QTimer::singleShot(timing.pollMs, this, &QuitWatch::poll);
}

void QuitWatch::offerForceQuit()
{
    if (appGone()) {
        deleteLater();
        return;
    }
    auto* alert = new ConfirmationAlert(
        offerTitle(request_.name), offerMessage(),
        {{QStringLiteral("Wait"), false, {}},
         {QStringLiteral("Force Quit"), true,
          [request = request_, environment = environment_] {
              // Only the process the user asked to quit, if it is still that one.
              const auto identity = LiveProcessIdentity::read(request.pid);
              if (!identity || ProcessSafety::identityRefusal(true, request.startTime, identity->startTime)) return;
              if (environment.sendTo(SIGKILL, SignalTarget{request.pid, request.startTime, std::nullopt, std::nullopt}))
                  environment.delivered(SIGKILL, request.pid, request.startTime);
              if (!request.members.empty()) (void)SignalActions::signalMembers(request.members, SIGKILL, environment);
          }}},
        dialogParent_ ? dialogParent_->window() : nullptr, ConfirmationAlert::ReturnKey::lastSafe);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    deleteLater();
}

// --- Confirmation -----------------------------------------------------------

SignalConfirmation::SignalConfirmation(ProcessMonitor& monitor, QWidget* owner)
    : QObject(owner), monitor_(monitor), owner_(owner)
{
}

SignalConfirmation::~SignalConfirmation()
{
    if (dialog_) {
        dialog_->disconnect(this);
        dialog_->close();
    }
}

SignalEnvironment SignalConfirmation::environment() const
{
    SignalEnvironment env = SignalEnvironment::of(monitor_);
    if (hook_) hook_(env);
    // The watch keeps its own copy of the environment, without a watch of its own.
    auto base = env;
    base.watchQuit = nullptr;
    QPointer<QWidget> owner = owner_;
    env.watchQuit = [base, owner](const PendingSignal& request, const RunningApplication&) {
        new QuitWatch(request, base, owner);
    };
    return env;
}

void SignalConfirmation::request(PendingSignal pending)
{
    if (dialog_) {
        dialog_->disconnect(this);
        dialog_->close();
        dialog_->deleteLater();
    }
    if (auto refused = refusalBeforeAsking(pending, monitor_.ownPID())) {
        // Nothing is asked, and nothing will be sent.
        const bool asked = pending_.has_value();
        pending_.reset();
        showError(std::move(refused));
        if (asked) emit changed();
        return;
    }
    // A paused process is resumed by what ends it, and the question says so;
    // so does one that a tracer holds or that handles the signal itself.
    pending.isSuspended = monitor_.isSuspended(pending.pid, pending.startTime);
    if (const auto number = signalNumber(pending)) {
        const auto live = LiveProcessIdentity::read(pending.pid);
        if (live && pending.startTime && isSameProcess(live->startTime, pending.startTime))
            pending.reception = signalReception(pending.pid, *number).value_or(SignalReception{});
    }
    pending_ = std::move(pending);
    const auto& r = *pending_;
    dialog_ = new ConfirmationAlert(QString::fromStdString(r.title()), QString::fromStdString(r.message()),
                                    {{QStringLiteral("Cancel"), false, whileOwnerStands(this, [this] { cancel(); })},
                                     {QString::fromStdString(r.confirmTitle()), r.isDestructive(),
                                      whileOwnerStands(this, [this] { confirm(); })}},
                                    owner_ ? owner_->window() : nullptr);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the dialog any other way cancels the request.
    connect(dialog_, &QDialog::rejected, this, [this] { cancel(); });
    dialog_->open();
    emit changed();
}

void SignalConfirmation::confirm()
{
    if (!pending_) return;
    const PendingSignal request = *pending_;
    pending_.reset();
    if (dialog_) {
        dialog_->disconnect(this);
        dialog_->close();
    }
    auto error = SignalActions::perform(request, environment());
    emit performed(request, error);
    showError(std::move(error));
    emit changed();
}

void SignalConfirmation::cancel()
{
    if (!pending_) return;
    pending_.reset();
    if (dialog_) {
        dialog_->disconnect(this);
        dialog_->close();
    }
    emit changed();
}

void SignalConfirmation::showError(std::optional<std::string> message)
{
    if (!message) return;
    error_ = std::move(message);
    openErrorAlert();
    emit changed();
}

void SignalConfirmation::dismissError()
{
    if (errorAlert_) {
        errorAlert_->disconnect(this);
        errorAlert_->close();
    }
    if (!error_) return;
    error_.reset();
    emit changed();
}

void SignalConfirmation::openErrorAlert()
{
    if (errorAlert_) {
        errorAlert_->disconnect(this);
        errorAlert_->close();
    }
    errorAlert_ = new ConfirmationAlert(QStringLiteral("Couldn't signal the process"), QString::fromStdString(*error_),
                                        {{QStringLiteral("OK"), false, whileOwnerStands(this, [this] { dismissError(); })}},
                                        owner_ ? owner_->window() : nullptr);
    errorAlert_->setAttribute(Qt::WA_DeleteOnClose);
    connect(errorAlert_, &QDialog::rejected, this, [this] { dismissError(); });
    errorAlert_->open();
}

}  // namespace zentrol
