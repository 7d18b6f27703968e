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
//   --help              the usage; an unknown option or a missing value
//                       prints it to standard error and exits 64
//
// SIGTERM and SIGINT quit normally (restoring the proxies); the last line on
// standard output is "flows N" with the number of flows recorded.
#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QTimer>

#include <charconv>
#include <cstdio>

#include <fmt/format.h>

#include "Zentrol/App/QuitOnSignal.h"
#include "Zentrol/TrafficEngine/CertificateAuthority.h"
#include "Zentrol/TrafficEngine/SystemProxyLaunchRecovery.h"
#include "Zentrol/TrafficEngine/TrafficInspectorStore.h"
#include "core/common/AtomicFile.h"
#include "core/common/Expected.h"
#include "core/common/UUID.h"
#include "core/traffic/X509Builder.h"

using namespace zentrol;

namespace {

constexpr const char* usage =
    "usage: zentrol-traffic-host [--port N] [--manual] [--ssl-host HOST]... [--trusted-ca FILE]\n"
    "                            [--trust FILE]... [--no-capture] [--ready FILE]\n"
    "\n"
    "Runs the Traffic Inspector's store and proxy without a window and starts capture.\n"
    "  --port N            the proxy port, 1 to 65535 (default 9093)\n"
    "  --manual            manual capture (default: automatic, switching the web proxies)\n"
    "  --ssl-host HOST     decrypt HOST (repeatable)\n"
    "  --trusted-ca FILE   create and trust the local authority, write its PEM here\n"
    "  --trust FILE        trust this root (PEM) too (repeatable)\n"
    "  --no-capture        don't start capture\n"
    "  --ready FILE        write \"running\" (or the error) here once capture runs\n"
    "  --help              show this and quit\n";

// sysexits' EX_USAGE: the command line was wrong.
constexpr int usageError = 64;

void writeFile(const std::string& path, const std::string& text)
{
    if (path.empty()) return;
    // Whole or not at all: a waiter sees the file only once it is written.
    (void)AtomicFile::write(path, text + "\n");
}

struct Options {
    int64_t port = 9093;
    bool manual = false;
    bool capture = true;
    std::vector<std::string> sslHosts;
    std::string caFile;
    std::vector<std::string> anchors;
    std::string readyFile;
};

// The options, or the sentence saying what is wrong with them; "" for
// --help.
Expected<Options, std::string> parseOptions(const QStringList& arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const std::string a = arguments[i].toStdString();
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i].toStdString();
        };
        const bool takesValue = a == "--port" || a == "--ssl-host" || a == "--trusted-ca" || a == "--trust" ||
                                a == "--ready";
        if (a == "--help" || a == "-h") return Unexpected{std::string()};
        if (a == "--manual") options.manual = true;
        else if (a == "--no-capture") options.capture = false;
        else if (!takesValue) return Unexpected{fmt::format("unknown option “{}”", a)};
        else if (const auto v = value(); !v || v->empty()) return Unexpected{fmt::format("{} needs a value", a)};
        else if (a == "--port") {
            int64_t port = 0;
            const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), port);
            if (error != std::errc() || end != v->data() + v->size() || port < 1 || port > 65535)
                return Unexpected{fmt::format("--port takes a number from 1 to 65535, not “{}”", *v)};
            options.port = port;
        } else if (a == "--ssl-host") options.sslHosts.push_back(*v);
        else if (a == "--trusted-ca") options.caFile = *v;
        else if (a == "--trust") options.anchors.push_back(*v);
        else options.readyFile = *v;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Zentrol");

    const QStringList arguments = QCoreApplication::arguments();
    // Before anything is started or changed: a mistyped command line
    // starts no capture and leaves the desktop's proxies alone.
    const auto parsed = parseOptions(arguments);
    if (!parsed) {
        if (parsed.error().empty()) {
            std::fputs(usage, stdout);
            return 0;
        }
        std::fprintf(stderr, "zentrol-traffic-host: %s\n%s", parsed.error().c_str(), usage);
        return usageError;
    }
    app::quitOnTerminationSignals();
    const auto& [port, manual, capture, sslHosts, caFile, anchors, readyFile] = *parsed;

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
