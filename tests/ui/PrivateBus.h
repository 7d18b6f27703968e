#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace zentrol::test {

// A private session bus for the test, ended with it; its socket lives in
// the test's own folder so nothing is left behind. The address is empty when
// no bus could be started.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return address_; }

private:
    TempDir folder_;
    QProcess daemon_;
    QString address_;
};

// A file manager on a private bus, org.freedesktop.FileManager1, keeping
// what it was asked to show. While it lives the app's reveals go to it.
class FileManagerStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManagerStandIn(const PrivateBus& bus);
    ~FileManagerStandIn() override;
    // Whether it took the file manager's name on the bus.
    bool isServing() const { return serving_; }
    QStringList shown;

public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }

private:
    QString name_;
    bool serving_ = false;
};

// The desktop's notification service, keeping what it was sent; each
// notification's id is its place in `sent`, counted from 1.
class NotificationServiceStandIn : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Sent {
        uint id;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    std::vector<Sent> sent;

    // What the notifications said, in the order they came.
    QStringList summaries() const
    {
        QStringList out;
        for (const Sent& s : sent) out << s.summary;
        return out;
    }
    QStringList bodies() const
    {
        QStringList out;
        for (const Sent& s : sent) out << s.body;
        return out;
    }

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int)
    {
        sent.push_back({static_cast<uint>(sent.size() + 1), summary, body, actions, hints});
        return sent.back().id;
    }
    QStringList GetCapabilities() { return {"actions", "body"}; }
};

// Puts `service` on `connection` as the desktop's notification service,
// org.freedesktop.Notifications; says whether it took the path and the name.
inline bool serveNotifications(QDBusConnection& connection, QObject& service)
{
    return connection.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots) &&
           connection.registerService("org.freedesktop.Notifications");
}

// A private session bus with a notification service on it, as a desktop
// has; `name` names the service's connection, let go with the value.
struct NotificationDesktop {
    explicit NotificationDesktop(const QString& name)
        : name(name), serverBus(QDBusConnection::connectToBus(bus.address(), name)),
          serving(!bus.address().isEmpty() && serveNotifications(serverBus, server))
    {
    }
    ~NotificationDesktop() { QDBusConnection::disconnectFromBus(name); }
    NotificationDesktop(const NotificationDesktop&) = delete;
    NotificationDesktop& operator=(const NotificationDesktop&) = delete;

    PrivateBus bus;
    QString name;
    QDBusConnection serverBus;
    NotificationServiceStandIn server;
    bool serving;
};

// Lets bus traffic arrive, ten milliseconds at a time for at most `rounds`
// rounds, until `done` holds; says whether it did.
bool waitOnBus(const std::function<bool()>& done, int rounds);

// The portal's settings interface, as a desktop serves it.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    QVariantMap values;

public slots:
    QDBusVariant Read(const QString& ns, const QString& key)
    {
        if (!values.contains(ns + "/" + key)) {
            sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("Requested setting not found"));
            return {};
        }
        // Old portals answer with the value wrapped twice.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values.value(ns + "/" + key))));
    }
};

// A private session bus with the desktop's settings portal on it; `name`
// names the portal's connection.
struct PortalDesktop {
    PortalDesktop(const QString& name, QVariantMap values)
        : name(name), connection(QDBusConnection::connectToBus(bus.address(), name))
    {
        portal.values = std::move(values);
        serving = !bus.address().isEmpty() &&
                  connection.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots) &&
                  connection.registerService("org.freedesktop.portal.Desktop");
    }
    ~PortalDesktop() { QDBusConnection::disconnectFromBus(name); }
    PortalDesktop(const PortalDesktop&) = delete;
    PortalDesktop& operator=(const PortalDesktop&) = delete;

    // The user switches a setting of the desktop: the portal says so.
    void change(const QString& ns, const QString& key, const QVariant& value)
    {
        portal.values[ns + "/" + key] = value;
        auto signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                 "SettingChanged");
        signal << ns << key << QVariant::fromValue(QDBusVariant(value));
        connection.send(signal);
    }
    void scheme(uint value) { change("org.freedesktop.appearance", "color-scheme", QVariant::fromValue(value)); }

    PrivateBus bus;
    QString name;
    QDBusConnection connection;
    FakePortal portal;
    bool serving = false;
};

// The desktop's colour-scheme values: 1 prefers dark, 2 prefers light.
inline constexpr uint prefersDark = 1, prefersLight = 2;

}  // namespace zentrol::test
