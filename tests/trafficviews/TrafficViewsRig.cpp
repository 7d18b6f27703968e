#include "tests/trafficviews/TrafficViewsRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include <filesystem>
#include <fstream>

namespace zentrol::test {

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

WebServer::WebServer(std::string bindAddress) : address(std::move(bindAddress))
{
    std::filesystem::create_directories(dir.file("api"));
    write("index.html", "<!doctype html><title>Shop</title><h1>Shop</h1>");
    write("api/items.json", R"({"items":[{"id":1,"name":"Lamp","price":24.5},{"id":2,"name":"Desk","price":180}],)"
                            R"("page":2,"more":true})");
    write("styles.css", "body { font: 14px sans-serif; }\n");
    std::string binary(70'000, '\0');
    for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 31) & 0xff);
    write("firmware.bin", binary);
    port = freePort();
    process.setWorkingDirectory(QString::fromStdString(dir.path()));
    endWithTheTests(process);
    process.start("python3", {"-m", "http.server", QString::number(port), "--bind", QString::fromStdString(address)});
    process.waitForStarted();
    waitFor([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QString::fromStdString(address)), static_cast<quint16>(port));
        return socket.waitForConnected(100);
    });
}

WebServer::~WebServer()
{
    process.kill();
    process.waitForFinished();
}

void WebServer::write(const std::string& name, const std::string& bytes)
{
    std::ofstream(dir.file(name), std::ios::binary) << bytes;
}

std::string WebServer::url(const std::string& path) const
{
    return "http://" + address + ":" + std::to_string(port) + path;
}

QString curl(int64_t proxyPort, QStringList arguments)
{
    QProcess process;
    arguments.prepend(QString("http://127.0.0.1:%1").arg(proxyPort));
    arguments.prepend("-x");
    arguments.prepend("/dev/null");
    arguments.prepend("-o");
    arguments.prepend("-sS");
    process.start("curl", arguments);
    // The proxy hands flows to the store through this thread's event loop,
    // which may also be the one that sees curl end (waitForFinished then
    // says false).
    waitFor([&] { return process.state() == QProcess::NotRunning || process.waitForFinished(10); }, 20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace zentrol::test
