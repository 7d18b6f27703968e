#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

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

// Lets bus traffic arrive, ten milliseconds at a time for at most `rounds`
// rounds, until `done` holds; says whether it did.
bool waitOnBus(const std::function<bool()>& done, int rounds);

}  // namespace zentrol::test
