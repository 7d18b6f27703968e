#include "zentrol/desktop/DesktopAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include "core/common/SettingsKeys.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeAccessibility = QStringLiteral("org.gnome.desktop.a11y.interface");

// Older portals wrap the value twice ("v" inside "v").
QVariant unwrap(QVariant value)
{
    for (int depth = 0; depth < 4; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto arg = value.value<QDBusArgument>();
            if (arg.currentType() != QDBusArgument::VariantType) break;
            QDBusVariant inner;
            arg >> inner;
            value = inner.variant();
        } else
            break;
    }
    return value;
}

}  // namespace

DesktopAppearance::DesktopAppearance(SettingsStore* settings, QDBusConnection bus, QObject* parent)
    : QObject(parent), settings_(settings), bus_(std::move(bus))
{
    qRegisterMetaType<DesktopAppearanceState>();
    published_ = state();
    if (settings_) {
        // Settings observers may run on another thread; hop back to ours.
        QPointer<DesktopAppearance> self(this);
        observerToken_ = settings_->addObserver([self](const std::string& key) {
            if (key != SettingsKeys::increaseContrast && key != SettingsKeys::reduceMotion &&
                key != SettingsKeys::reduceTransparency)
                return;
            QMetaObject::invokeMethod(self, [self] { if (self) self->publishIfChanged(); }, Qt::QueuedConnection);
        });
    }
    if (!bus_.isConnected()) return;
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QDBusMessage)));
    read(appearanceNamespace, QStringLiteral("color-scheme"));
    read(appearanceNamespace, QStringLiteral("contrast"));
    read(gnomeAccessibility, QStringLiteral("high-contrast"));
    read(gnomeInterface, QStringLiteral("enable-animations"));
}

DesktopAppearance::~DesktopAppearance()
{
    if (settings_ && observerToken_) settings_->removeObserver(observerToken_);
}

void DesktopAppearance::read(const QString& ns, const QString& key)
{
    auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    message << ns << key;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ns, key](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // No portal, or a key it does not know: keep the default.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        take(ns, key, reply.arguments().constFirst());
    });
}

void DesktopAppearance::onSettingChanged(const QDBusMessage& message)
{
    const auto args = message.arguments();
    if (args.size() != 3) return;
    take(args[0].toString(), args[1].toString(), args[2]);
}

void DesktopAppearance::take(const QString& ns, const QString& key, const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    if (ns == appearanceNamespace && key == QLatin1String("color-scheme")) {
        // 1 prefers dark; 0 (no preference) and 2 (prefers light) are light.
        desktop_.prefersDark = value.toUInt() == 1;
    } else if (ns == appearanceNamespace && key == QLatin1String("contrast")) {
        portalContrast_ = value.toUInt() == 1;
    } else if (ns == gnomeAccessibility && key == QLatin1String("high-contrast")) {
        highContrast_ = value.toBool();
    } else if (ns == gnomeInterface && key == QLatin1String("enable-animations")) {
        desktop_.reduceMotion = value.metaType().isValid() && !value.toBool();
    } else {
        return;
    }
    desktop_.increaseContrast = highContrast_ || portalContrast_;
    publishIfChanged();
}

std::optional<bool> DesktopAppearance::override(std::string_view key) const
{
    return settings_ ? settings_->exactBool(key) : std::nullopt;
}

DesktopAppearanceState DesktopAppearance::state() const
{
    DesktopAppearanceState s = desktop_;
    s.increaseContrast = override(SettingsKeys::increaseContrast).value_or(s.increaseContrast);
    s.reduceMotion = override(SettingsKeys::reduceMotion).value_or(s.reduceMotion);
    s.reduceTransparency = override(SettingsKeys::reduceTransparency).value_or(s.reduceTransparency);
    return s;
}

void DesktopAppearance::publishIfChanged()
{
    const auto now = state();
    if (now == published_) return;
    published_ = now;
    emit changed(now);
}

}  // namespace zentrol
