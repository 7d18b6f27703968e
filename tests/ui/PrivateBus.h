#pragma once

#include <QProcess>
#include <QString>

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

// Lets bus traffic arrive, ten milliseconds at a time for at most `rounds`
// rounds, until `done` holds; says whether it did.
bool waitOnBus(const std::function<bool()>& done, int rounds);

}  // namespace zentrol::test
