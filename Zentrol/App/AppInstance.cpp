#include "Zentrol/App/AppInstance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <charconv>
#include <cmath>
#include <variant>

#include "Zentrol/App/ShortcutsActions.h"
#include "core/common/ZentrolPaths.h"

namespace zentrol {

namespace {

QJsonObject failure(const IntentError& error)
{
    static const char* kinds[] = {"notRunning", "refused", "failed", "cancelled"};
    return QJsonObject{{"ok", false},
                       {"kind", kinds[static_cast<int>(error.kind)]},
                       {"error", QString::fromStdString(error.text)}};
}

// A JSON number as it reads: whole numbers in full, others in their shortest form.
std::string numberText(double value)
{
    char buffer[400];
    const auto format = std::trunc(value) == value ? std::chars_format::fixed : std::chars_format::general;
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    return ec == std::errc() ? std::string(buffer, end) : std::string("That");
}

// The port a request names (3000 when it names none). Only a whole number is
// taken; the range is the action's own check. A fraction, a number too large
// to hold or anything but a number is refused with the same sentence.
Expected<int64_t, IntentError> requestedPort(const QJsonValue& value)
{
    if (value.isUndefined()) return int64_t{3000};
    std::string written;
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Whole and within ±2^53, where every integer is exact.
        if (std::trunc(number) == number && std::abs(number) <= 9007199254740992.0) return static_cast<int64_t>(number);
        written = numberText(number);
    } else if (value.isString()) {
        written = value.toString().toStdString();
    } else {
        written = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1).toStdString();
    }
    return Unexpected{IntentError::failed(written + " isn't a port number (1–65535).")};
}

QJsonObject answer(const IntentResult& result)
{
    if (!result) return failure(result.error());
    QJsonObject out{{"ok", true}, {"dialog", QString::fromStdString(result->dialog)}};
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, double>) out["value"] = value;
            else if constexpr (std::is_same_v<T, std::string>) out["value"] = QString::fromStdString(value);
            else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                QJsonArray lines;
                for (const auto& line : value) lines.append(QString::fromStdString(line));
                out["value"] = lines;
            }
        },
        result->value);
    return out;
}

// Only a process of this user may talk to the instance.
bool peerIsThisUser(QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
}

// A folder for the socket that only this user can enter.
bool privateFolder(const QString& path)
{
    QDir().mkpath(path);
    struct stat info{};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 077) != 0) return ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
    return true;
}

}  // namespace

AppInstance::AppInstance(QObject* parent) : QObject(parent) {}

AppInstance::~AppInstance()
{
    if (server_) server_->close();
}

QString AppInstance::socketPath()
{
    const QString bundle = QString::fromUtf8(ZentrolPaths::appBundleID.data(), static_cast<qsizetype>(ZentrolPaths::appBundleID.size()));
    if (const QString home = qEnvironmentVariable("ZENTROL_HOME"); !home.isEmpty())
        return QDir(home).filePath("run/instance.sock");
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(bundle + ".sock");
    return QStringLiteral("/tmp/%1-%2/instance.sock").arg(bundle).arg(::getuid());
}

QJsonObject AppInstance::ask(const QJsonObject& request, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMs)) return {};
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs)) return {};
    QByteArray line;
    while (!line.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) return {};
        line += socket.readAll();
        if (line.size() > maxRequestBytes) return {};
    }
    const auto document = QJsonDocument::fromJson(line.left(line.indexOf('\n')));
    return document.isObject() ? document.object() : QJsonObject{};
}

bool AppInstance::listen()
{
    const QString path = socketPath();
    if (!privateFolder(QFileInfo(path).absolutePath())) {
        error_ = QStringLiteral("The folder of %1 is not this user's own.").arg(path);
        return false;
    }
    // Someone answering there is a running instance; a silent socket file is left over.
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500)) {
            error_ = QStringLiteral("Zentrol is already running.");
            return false;
        }
    }
    QLocalServer::removeServer(path);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        error_ = server_->errorString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &AppInstance::accept);
    return true;
}

void AppInstance::accept()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void AppInstance::read(QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maxRequestBytes).trimmed();
        const auto document = QJsonDocument::fromJson(line);
        QPointer<QLocalSocket> target(socket);
        const auto reply = [target](QJsonObject out) {
            if (!target) return;
            target->write(QJsonDocument(out).toJson(QJsonDocument::Compact) + '\n');
            target->flush();
        };
        if (!document.isObject()) {
            reply(QJsonObject{{"ok", false}, {"kind", "failed"}, {"error", "The request is not a JSON object."}});
            continue;
        }
        handle(document.object(), reply);
    }
    if (socket->bytesAvailable() > maxRequestBytes) socket->abort();
}

void AppInstance::handle(const QJsonObject& request, const std::function<void(QJsonObject)>& reply)
{
    const auto respond = [reply](IntentResult result) { reply(answer(result)); };
    if (request.contains("open")) {
        std::vector<std::string> urls;
        for (const auto& url : request.value("open").toArray())
            if (url.isString()) urls.push_back(url.toString().toStdString());
        if (onOpen) onOpen(urls, request.value("activate").toBool(false));
        reply(QJsonObject{{"ok", true}});
        return;
    }
    const QString action = request.value("action").toString();
    if (!actions_) {
        reply(failure(IntentError::failed("Zentrol isn’t ready yet.")));
        return;
    }
    if (action == "getMacReading") {
        const auto metric = fromRawValue<MacReadingMetric>(request.value("metric").toString("cpu").toStdString());
        if (!metric) return reply(failure(IntentError::failed("There is no reading of that name.")));
        actions_->getMacReading(*metric, respond);
    } else if (action == "getBusiestApp") {
        const auto metric = fromRawValue<BusiestAppMetric>(request.value("metric").toString("cpu").toStdString());
        if (!metric) return reply(failure(IntentError::failed("There is no measure of that name.")));
        actions_->getBusiestApp(*metric, respond);
    } else if (action == "getMacHealth") {
        actions_->getMacHealth(respond);
    } else if (action == "whoIsUsingPort") {
        const auto port = requestedPort(request.value("port"));
        if (!port) return reply(failure(port.error()));
        actions_->whoIsUsingPort(*port, respond);
    } else if (action == "quitApp") {
        actions_->quitApp(request.value("app").toString().toStdString(), respond);
    } else {
        reply(failure(IntentError::failed("There is no action of that name.")));
    }
}

}  // namespace zentrol
