#include "Zentrol/App/LaunchRefusal.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Zentrol/App/ZentrolAppIcon.h"
#include "Zentrol/Views/SignalConfirmation.h"

namespace zentrol {

namespace {

// Whether a window of this launch reaches a screen someone looks at: a
// display of the desktop, not a platform that draws nowhere.
bool hasAScreen()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Sends the notification and waits for the service to take it; false when
// there is none.
bool notify(const QDBusConnection& bus, const QString& sentence)
{
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zentrol"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
    call << QStringLiteral("Zentrol") << uint32_t(0) << QStringLiteral("zentrol") << QString::fromUtf8(LaunchRefusal::title)
         << sentence << QStringList() << hints << int32_t(0);
    // Events go on meanwhile: the service may live in this process.
    return bus.call(call, QDBus::BlockWithGui, 5000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

std::unique_ptr<ConfirmationAlert> LaunchRefusal::alert(const QString& sentence)
{
    return std::make_unique<ConfirmationAlert>(QString::fromUtf8(title), sentence,
                                               std::vector<ConfirmationAlert::Button>{{QStringLiteral("OK"), false, {}}},
                                               nullptr);
}

void LaunchRefusal::say(const QString& sentence, bool launchedAtLogin, const QDBusConnection& bus, bool showsAlerts)
{
    if (launchedAtLogin && notify(bus, sentence)) return;
    if (!showsAlerts || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    const auto shown = alert(sentence);
    shown->exec();
}

int LaunchRefusal::end(int& argc, char** argv, const std::string& sentence, bool launchedAtLogin)
{
    std::fprintf(stderr, "Zentrol: %s\n", sentence.c_str());
    const QString text = QString::fromStdString(sentence);
    if (hasAScreen()) {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Zentrol"));
        QApplication::setWindowIcon(ZentrolAppIcon::icon());
        say(text, launchedAtLogin, QDBusConnection::sessionBus(), true);
    } else if (launchedAtLogin) {
        QCoreApplication app(argc, argv);
        say(text, launchedAtLogin, QDBusConnection::sessionBus(), false);
    }
    return 1;
}

}  // namespace zentrol
