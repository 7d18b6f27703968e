// zentrol-traffic-host: the app's Traffic Inspector store and proxy without
// any window, for end-to-end tests and the proxy benchmark. It runs the
// shared store exactly as the app does (settings, key store, rules file and
// journal under ZENTROL_HOME when that is set) and starts capture.
//
//   --port N            the proxy port (stored as the app would store it)
//   --manual            manual capture (default: automatic, switching the
//                       web proxies through networksetup)
//   --ssl-host HOST     decrypt HOST (repeatable)
//   --trusted-ca FILE   create and trust the local authority, write its PEM here
//   --trust FILE        trust this root (PEM) too, as a user trusts a company's
//   --no-capture        don't start capture
//   --ready FILE        write "running" (or the error) here once capture runs
//
// SIGTERM and SIGINT quit normally (restoring the proxies); the last line on
// standard output is "flows N" with the number of flows recorded.
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QTimer>

#include <cstdio>

#include "Zentrol/App/QuitOnSignal.h"
#include "Zentrol/TrafficEngine/CertificateAuthority.h"
#include "Zentrol/TrafficEngine/SystemProxyLaunchRecovery.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "core/common/AtomicFile.h"
#include "core/common/UUID.h"
#include "core/traffic/X509Builder.h"

using namespace zentrol;

namespace {

void writeFile(const std::string& path, const std::string& text)
{
    if (path.empty()) return;
    // Whole or not at all: a waiter sees the file only once it is written.
    (void)AtomicFile::write(path, text + "\n");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Zentrol");
    app::quitOnTerminationSignals();

    const QStringList arguments = QCoreApplication::arguments();
    int64_t port = 9093;
    bool manual = false;
    bool capture = true;
    std::vector<std::string> sslHosts;
    std::string caFile;
    std::vector<std::string> anchors;
    std::string readyFile;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString a = arguments[i];
        const auto next = [&] { return i + 1 < arguments.size() ? arguments[++i].toStdString() : std::string(); };
        if (a == "--port") port = std::stoll(next());
        else if (a == "--manual") manual = true;
        else if (a == "--ssl-host") sslHosts.push_back(next());
        else if (a == "--trusted-ca") caFile = next();
        else if (a == "--trust") anchors.push_back(next());
        else if (a == "--no-capture") capture = false;
        else if (a == "--ready") readyFile = next();
    }

    // As the app does before anything else: a journal left by a crash is
    // put back, and quitting will put back what this run changes.
    SystemProxyLaunchRecovery::recoverAtLaunch(arguments);
    TrafficInspectorStore& store = TrafficInspectorStore::shared();
    if (!caFile.empty()) {
        CertificateAuthority& authority = CertificateAuthority::shared();
        if (auto created = authority.createAuthority("traffic host"); !created) {
            writeFile(readyFile, created.error().description());
            return 1;
        }
        if (auto trusted = authority.trustAuthority(); !trusted) {
            writeFile(readyFile, trusted.error().description());
            return 1;
        }
        writeFile(caFile, X509Builder::pem(*authority.installedCertificate()));
    }
    for (const auto& anchor : anchors) {
        QFile file(QString::fromStdString(anchor));
        file.open(QIODevice::ReadOnly);
        const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        for (const auto& certificate : certificates)
            (void)CertificateAuthority::shared().trust().trustAsRoot(certificate.toDer().toStdString());
    }
    if (!sslHosts.empty()) {
        ProxyRuleSet rules = store.rules();
        for (const auto& host : sslHosts) rules.sslProxying.emplace_back(UUID::random(), host, true);
        store.setRules(std::move(rules));
    }
    store.setPort(port);
    store.setMode(manual ? CaptureMode::manual : CaptureMode::automatic);

    QObject::connect(&store, &TrafficInspectorStore::phaseChanged, &app, [&] {
        if (store.phase() == TrafficInspectorStore::Phase::running) writeFile(readyFile, "running");
        if (store.phase() == TrafficInspectorStore::Phase::stopped && store.errorMessage())
            writeFile(readyFile, *store.errorMessage());
    });
    if (capture) QTimer::singleShot(0, &store, [&] { store.start(); });
    const int status = QCoreApplication::exec();
    std::printf("flows %zu\n", store.flows().count());
    std::fflush(stdout);
    return status;
}
