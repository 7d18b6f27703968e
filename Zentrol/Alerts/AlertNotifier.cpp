#include "Zentrol/Alerts/AlertNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <memory>

#include "core/common/UUID.h"
#include "core/process/ProcessSafety.h"
#include "zentrol/platform/LiveProcessIdentity.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {
namespace {

std::optional<Date> shownStart(int32_t pid)
{
    if (pid < 1) return std::nullopt;
    const auto identity = LiveProcessIdentity::read(pid);
    return identity ? identity->startTime : std::nullopt;
}

}  // namespace

AlertNotifier::Decision AlertNotifier::decide(const UserInfo& info, const std::string& actionKey)
{
    Decision decision;
    const std::optional<AlertKind> named = info.kind ? fromRawValue<AlertKind>(*info.kind) : std::nullopt;
    const AlertKind kind = named.value_or(AlertKind::cpu);
    if (!info.app.empty()) {
        if (actionKey == snoozeAction)
            decision.action = ProcessMonitor::NotificationAction{ProcessMonitor::NotificationAction::Kind::snooze,
                                                                 info.app, kind};
        else if (actionKey == ignoreAction)
            decision.action =
                ProcessMonitor::NotificationAction{ProcessMonitor::NotificationAction::Kind::ignore, info.app, {}};
    }
    if (actionKey == defaultAction && info.pid && *info.pid > 0)
        decision.reveal = static_cast<int32_t>(static_cast<uint32_t>(*info.pid));
    return decision;
}

AlertNotifier::AlertNotifier(SettingsStore& settings, const Clock& clock, QDBusConnection bus, QObject* parent)
    : QObject(parent), settings_(settings), clock_(clock), bus_(std::move(bus))
{
}

void AlertNotifier::install()
{
    if (installed_) return;
    installed_ = true;
    if (!bus_.isConnected()) return;
    // Any sender: each answer is checked against the service that was posted to.
    bus_.connect(QString(), QString::fromLatin1(objectPath), QString::fromLatin1(interface),
                 QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(QDBusMessage)));
    bus_.connect(QString(), QString::fromLatin1(objectPath), QString::fromLatin1(interface),
                 QStringLiteral("NotificationClosed"), this, SLOT(notificationClosed(QDBusMessage)));
}

void AlertNotifier::requestAuthorization(std::function<void(bool)> completion)
{
    QPointer<AlertNotifier> self(this);
    probeService([self, completion = std::move(completion)](bool answers) {
        if (!self) return;
        if (!answers) {
            if (completion) completion(false);
            return;
        }
        self->readDesktopSwitch([self, completion](bool off) {
            if (!self) return;
            if (!off && self->authorizationStatus() != Authorization::denied)
                self->setAuthorization(Authorization::authorized);
            if (completion) completion(!off && self->authorizationStatus() == Authorization::authorized);
        });
    });
}

void AlertNotifier::readAuthorization(std::function<void(Authorization)> completion)
{
    QPointer<AlertNotifier> self(this);
    probeService([self, completion = std::move(completion)](bool answers) {
        if (!self) return;
        if (!answers || self->authorizationStatus() == Authorization::denied) {
            if (completion) completion(Authorization::denied);
            return;
        }
        self->readDesktopSwitch([self, completion](bool off) {
            if (!self) return;
            if (completion) completion(off ? Authorization::denied : self->authorizationStatus());
        });
    });
}

void AlertNotifier::probeService(std::function<void(bool)> answered)
{
    if (!bus_.isConnected()) {
        QMetaObject::invokeMethod(this, [answered = std::move(answered)] { answered(false); }, Qt::QueuedConnection);
        return;
    }
    // A call, not a look at the bus's names: a service the bus starts on
    // demand answers too.
    const QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                             QString::fromLatin1(interface), QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, probeTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [answered = std::move(answered)](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        answered(!w->isError());
    });
}

void AlertNotifier::readDesktopSwitch(std::function<void(bool)> off)
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) {
        QMetaObject::invokeMethod(this, [off = std::move(off)] { off(false); }, Qt::QueuedConnection);
        return;
    }
    auto* process = new QProcess(this);
    auto done = std::make_shared<bool>(false);
    auto finish = [process, done, off = std::move(off)](bool switchedOff) {
        if (*done) return;
        *done = true;
        process->deleteLater();
        off(switchedOff);
    };
    connect(process, &QProcess::finished, this, [process, finish](int code, QProcess::ExitStatus status) {
        // Only an explicit "false" is off; no such schema or key leaves it on.
        finish(status == QProcess::NormalExit && code == 0 &&
               process->readAllStandardOutput().trimmed() == QByteArrayLiteral("false"));
    });
    connect(process, &QProcess::errorOccurred, this, [finish](QProcess::ProcessError) { finish(false); });
    QTimer::singleShot(probeTimeoutMs, process, [process, finish] {
        process->kill();
        finish(false);
    });
    process->start(gsettings, {QStringLiteral("get"), QString::fromLatin1(desktopSwitchSchema), QStringLiteral("enable")});
}

bool AlertNotifier::openNotificationSettings()
{
    // GNOME's and KDE's settings open on their notifications page.
    const struct {
        const char* program;
        const char* argument;
    } settings[] = {{"gnome-control-center", "notifications"}, {"systemsettings", "kcm_notifications"},
                    {"systemsettings5", "kcm_notifications"}};
    for (const auto& s : settings) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(s.program));
        if (!program.isEmpty() && QProcess::startDetached(program, {QString::fromLatin1(s.argument)})) return true;
    }
    return false;
}

AlertNotifier::Authorization AlertNotifier::authorizationStatus() const
{
    const auto stored = settings_.stringValue(authorizationKey);
    if (stored == "authorized") return Authorization::authorized;
    if (stored == "denied") return Authorization::denied;
    return Authorization::notDetermined;
}

void AlertNotifier::setAuthorization(Authorization authorization)
{
    switch (authorization) {
    case Authorization::authorized: settings_.setString(authorizationKey, "authorized"); break;
    case Authorization::denied: settings_.setString(authorizationKey, "denied"); break;
    case Authorization::notDetermined: settings_.remove(authorizationKey); break;
    }
}

void AlertNotifier::post(const AlertFiring& firing)
{
    lastAlertDate_ = clock_.now();
    const std::string kind(rawValue(firing.kind));
    send(QString::fromStdString(firing.title()), QString::fromStdString(firing.message()),
         QString::fromStdString("zentrol." + kind),
         QString::fromStdString("zentrol." + kind + "." + std::to_string(firing.pid) + "." + UUID::random().string()),
         UserInfo{firing.pid, firing.app, kind, shownStart(firing.pid)});
    emit didPost();
}

void AlertNotifier::sendTest()
{
    send(tr("High CPU: Zentrol test"), tr("This is how Zentrol alerts look. The buttons work on real alerts."), QString(),
         QString::fromStdString("zentrol.test." + UUID::random().string()), UserInfo{0, "", "cpu"});
}

void AlertNotifier::postNotice(const QString& title, const QString& body)
{
    if (authorizationStatus() == Authorization::denied || !bus_.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(interface), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QStringLiteral("zentrol.notice"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zentrol"));
    call << QStringLiteral("Zentrol") << uint32_t(0) << QStringLiteral("zentrol") << title << body << QStringList()
         << hints << int32_t(-1);
    bus_.asyncCall(call);
}

void AlertNotifier::send(const QString& title, const QString& body, const QString& thread, const QString& request,
                         UserInfo info)
{
    if (authorizationStatus() == Authorization::denied || !bus_.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(service), QString::fromLatin1(objectPath),
                                                       QString::fromLatin1(interface), QStringLiteral("Notify"));
    const QStringList actions{QString::fromLatin1(defaultAction), tr("Show"),
                              QString::fromLatin1(snoozeAction),  tr("Snooze 1 Hour"),
                              QString::fromLatin1(ignoreAction),  tr("Ignore This App")};
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QString::fromLatin1(category));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zentrol"));
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    if (!thread.isEmpty()) hints.insert(QStringLiteral("x-zentrol-thread"), thread);
    hints.insert(QStringLiteral("x-zentrol-request"), request);
    call << QStringLiteral("Zentrol") << uint32_t(0) << QStringLiteral("zentrol") << title << body << actions << hints
         << int32_t(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, info = std::move(info)](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<uint32_t> reply = *w;
        if (reply.isError()) return;
        // The unique name that answered: later signals must come from it.
        posted_[reply.value()] = Posted{reply.reply().service(), info};
    });
}

void AlertNotifier::handleActionInvoked(const QString& sender, uint32_t id, const QString& actionKey)
{
    const auto found = posted_.find(id);
    if (found == posted_.end() || found->second.owner.isEmpty() || found->second.owner != sender) return;
    const Decision decision = decide(found->second.info, actionKey.toStdString());
    if (decision.action && onAction) onAction(*decision.action);
    if (!decision.reveal || !onReveal) return;
    const auto& shown = found->second.info.startTime;
    if (shown) {
        // The process the alert named, not whatever has its pid since.
        const auto live = LiveProcessIdentity::read(*decision.reveal);
        if (live && ProcessSafety::identityRefusal(true, shown, live->startTime)) {
            onReveal(std::nullopt);
            return;
        }
    }
    onReveal(*decision.reveal);
}

void AlertNotifier::handleClosed(const QString& sender, uint32_t id)
{
    const auto found = posted_.find(id);
    if (found != posted_.end() && found->second.owner == sender) posted_.erase(found);
}

void AlertNotifier::actionInvoked(const QDBusMessage& message)
{
    const auto args = message.arguments();
    if (args.size() < 2) return;
    handleActionInvoked(message.service(), args.at(0).toUInt(), args.at(1).toString());
}

void AlertNotifier::notificationClosed(const QDBusMessage& message)
{
    const auto args = message.arguments();
    if (args.isEmpty()) return;
    handleClosed(message.service(), args.at(0).toUInt());
}

}  // namespace zentrol
