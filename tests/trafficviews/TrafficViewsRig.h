#pragma once

#include <QProcess>
#include <QStringList>

#include <functional>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace zentrol::test {

// Processes events until `done` holds or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms = 15000);

// python3's web server over a folder of sample files, on one loopback address.
class WebServer {
public:
    explicit WebServer(std::string address = "127.0.0.1");
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    void write(const std::string& name, const std::string& bytes);
    std::string url(const std::string& path) const;

    TempDir dir;
    std::string address;
    QProcess process;
    int port = 0;
};

// curl through the proxy on `proxyPort`, body thrown away; returns once curl
// has ended, with what it printed (-w).
QString curl(int64_t proxyPort, QStringList arguments);

}  // namespace zentrol::test
