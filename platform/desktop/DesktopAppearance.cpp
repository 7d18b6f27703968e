#include "zentrol/desktop/DesktopAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>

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

// dconf's writer tells every GSettings reader on the bus of each change.
const QString dconfPath = QStringLiteral("/ca/desrt/dconf/Writer/user");
const QString dconfInterface = QStringLiteral("ca.desrt.dconf.Writer");
const QStringList gnomePaths{QStringLiteral("/org/gnome/desktop/interface/"),
                             QStringLiteral("/org/gnome/desktop/a11y/interface/")};

// A string value as gsettings prints it ('Adwaita-dark'), without its quotes.
QString unquoted(const QString& printed)
{
    const QString text = printed.trimmed();
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
        return text.mid(1, text.size() - 2);
    return text;
}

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
    if (!bus_.isConnected()) {
        readGnomeSettings();
        return;
    }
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
    // A read still running is no longer wanted.
    for (QProcess* process : findChildren<QProcess*>()) {
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
}

void DesktopAppearance::read(const QString& ns, const QString& key)
{
    auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    message << ns << key;
    ++pending_;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, ns, key](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            take(ns, key, reply.arguments().constFirst());
        // No portal, or one that doesn't know the scheme: the desktop's own
        // settings say it. Any other key it doesn't know keeps its default.
        else if (ns == appearanceNamespace && key == QLatin1String("color-scheme"))
            readGnomeSettings();
        readingDone();
    });
}

void DesktopAppearance::readingDone()
{
    if (pending_ > 0 && --pending_ == 0) emit firstReadingDone();
}

bool DesktopAppearance::waitForFirstReading(int timeoutMs)
{
    if (!isReading()) return true;
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    connect(this, &DesktopAppearance::firstReadingDone, &loop, &QEventLoop::quit);
    loop.exec();
    return !isReading();
}

std::optional<bool> DesktopAppearance::gnomePrefersDark(const QString& colorScheme, const QString& gtkTheme)
{
    const QString scheme = unquoted(colorScheme);
    if (scheme == QLatin1String("prefer-dark")) return true;
    if (scheme == QLatin1String("prefer-light")) return false;
    // "default", or a GNOME before the key: the theme's name says it.
    const QString theme = unquoted(gtkTheme);
    if (theme.isEmpty()) return scheme.isEmpty() ? std::nullopt : std::optional<bool>(false);
    return theme.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ||
           theme.endsWith(QLatin1String(":dark"), Qt::CaseInsensitive) ||
           theme.compare(QLatin1String("HighContrastInverse"), Qt::CaseInsensitive) == 0;
}

void DesktopAppearance::readGnomeSettings()
{
    if (!gnomeFallback_) {
        gnomeFallback_ = true;
        if (bus_.isConnected())
            bus_.connect(QString(), dconfPath, dconfInterface, QStringLiteral("Notify"), this,
                         SLOT(onDconfChanged(QDBusMessage)));
    }
    // One value after the other: the scheme needs the theme's name beside it.
    gsettings(gnomeInterface, QStringLiteral("color-scheme"), [this](std::optional<QString> scheme) {
        gsettings(gnomeInterface, QStringLiteral("gtk-theme"), [this, scheme](std::optional<QString> theme) {
            if (const auto dark = gnomePrefersDark(scheme.value_or(QString()), theme.value_or(QString())))
                desktop_.prefersDark = *dark;
            const bool themed = theme && unquoted(*theme).startsWith(QLatin1String("HighContrast"), Qt::CaseInsensitive);
            gsettings(gnomeAccessibility, QStringLiteral("high-contrast"), [this, themed](std::optional<QString> on) {
                highContrast_ = themed || (on && on->trimmed() == QLatin1String("true"));
                gsettings(gnomeInterface, QStringLiteral("enable-animations"), [this](std::optional<QString> on) {
                    desktop_.reduceMotion = on && on->trimmed() == QLatin1String("false");
                    desktop_.increaseContrast = highContrast_ || portalContrast_;
                    publishIfChanged();
                });
            });
        });
    });
}

void DesktopAppearance::gsettings(const QString& schema, const QString& key,
                                  std::function<void(std::optional<QString>)> then)
{
    static const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty()) return then(std::nullopt);
    ++pending_;
    auto* process = new QProcess(this);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Never held up by a settings service that doesn't answer.
    auto* limit = new QTimer(process);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, process, &QProcess::kill);
    connect(process, &QProcess::finished, this, [this, process, then = std::move(then)](int code, QProcess::ExitStatus status) {
        process->deleteLater();
        const bool ok = status == QProcess::NormalExit && code == 0;
        then(ok ? std::optional<QString>(QString::fromUtf8(process->readAllStandardOutput()).trimmed()) : std::nullopt);
        readingDone();
    });
    connect(process, &QProcess::errorOccurred, this, [process](QProcess::ProcessError error) {
        // One that never started finishes nowhere: end it here.
        if (error == QProcess::FailedToStart) emit process->finished(-1, QProcess::CrashExit);
    });
    limit->start(5000);
    process->start(program, {QStringLiteral("get"), schema, key});
}

void DesktopAppearance::onDconfChanged(const QDBusMessage& message)
{
    // Notify(prefix, changes relative to it, tag).
    const auto args = message.arguments();
    if (args.size() < 2) return;
    const QString prefix = args[0].toString();
    QStringList paths{prefix};
    for (const QString& change : args[1].toStringList()) paths << prefix + change;
    const bool ours = std::any_of(paths.begin(), paths.end(), [](const QString& path) {
        return std::any_of(gnomePaths.begin(), gnomePaths.end(), [&](const QString& gnome) {
            return path.startsWith(gnome) || gnome.startsWith(path);
        });
    });
    if (ours) readGnomeSettings();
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
