#include "Zentrol/App/AppInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <variant>

#include "Zentrol/App/ShortcutsActions.h"
#include "core/common/AtomicFile.h"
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

using InstanceClock = std::chrono::steady_clock;

// A socket address holds this many bytes of a path.
constexpr size_t maxSocketPathBytes = sizeof(sockaddr_un::sun_path) - 1;

std::string systemError(int code) { return std::strerror(code); }

// A folder only this user can enter: made when `make` allows, never one
// reached through a link or owned by someone else.
bool privateSocketFolder(const QString& path, bool make)
{
    const QByteArray name = QFile::encodeName(path);
    if (make) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        (void)::mkdir(name.constData(), 0700);
    }
    struct stat info{};
    if (::lstat(name.constData(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 077) != 0) return make && ::chmod(name.constData(), 0700) == 0;
    return true;
}

bool fitsSocketAddress(const QString& path) { return size_t(QFile::encodeName(path).size()) <= maxSocketPathBytes; }

// Names a socket after the data folder it serves, so that the apps of two
// data folders never share one in a shared folder.
QString dataFolderKey()
{
    const QString support = QString::fromStdString(ZentrolPaths::applicationSupport());
    const QString canonical = QFileInfo(support).canonicalFilePath();
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(canonical.isEmpty() ? support : canonical), QCryptographicHash::Sha256)
            .toHex()
            .left(16));
}

QString bundleID() { return QString::fromUtf8(ZentrolPaths::appBundleID.data(), qsizetype(ZentrolPaths::appBundleID.size())); }

// A folder of this user's own among others in the temporary folder.
QString temporaryName() { return bundleID() + "-" + QString::number(::getuid()); }

// Where an instance may listen, in this order. Any will do: the lock names
// the one taken.
struct SocketPlace {
    QString folder;
    QString name;
    bool make;  // the folder is this app's to make; otherwise it must exist as it is
};

std::vector<SocketPlace> socketPlaces(const QString& temp)
{
    std::vector<SocketPlace> places;
    const QString key = dataFolderKey();
    // A home of its own keeps everything under it (tests, portable copies).
    if (const QString home = qEnvironmentVariable("ZENTROL_HOME"); !home.isEmpty())
        places.push_back({QDir(home).filePath("run"), "instance.sock", true});
    // The user's runtime folder, which the session made for this, when there is one.
    places.push_back({"/run/user/" + QString::number(::getuid()), bundleID() + "-" + key + ".sock", false});
    places.push_back({QDir(temp).filePath(temporaryName()), key + ".sock", true});
    return places;
}

// The folder for short-lived files, when a socket in it fits an address.
QString temporaryFolder()
{
    const QString temp = QDir::tempPath();
    // The longest: a fresh folder of this run's own, and a socket named by its key.
    return fitsSocketAddress(QDir(temp).filePath(temporaryName() + "-XXXXXX/0123456789abcdef.sock")) ? temp : "/tmp";
}

int millisecondsUntil(InstanceClock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - InstanceClock::now()).count();
    return int(std::clamp<int64_t>(left, 0, 60'000));
}

// A connection to the socket at `path` when a process of this user listens
// there; never one that another user put in a shared folder.
int connectToOwnSocket(const std::string& path)
{
    sockaddr_un address{};
    if (path.empty() || path.size() > maxSocketPathBytes) return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits for `events` on `fd` until the time is up.
bool waitForSocket(int fd, short events, InstanceClock::time_point until)
{
    for (;;) {
        pollfd wait{fd, events, 0};
        const int ready = ::poll(&wait, 1, millisecondsUntil(until));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// Writes one request line and reads the answer's line; nothing when the
// other side fails or the time is up.
std::optional<QByteArray> exchangeLine(int fd, const QByteArray& line, InstanceClock::time_point until)
{
    qsizetype written = 0;
    while (written < line.size()) {
        if (!waitForSocket(fd, POLLOUT, until)) return std::nullopt;
        const ssize_t n = ::send(fd, line.constData() + written, size_t(line.size() - written), MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return std::nullopt;
        written += n;
    }
    QByteArray answer;
    char buffer[4096];
    while (!answer.contains('\n')) {
        if (!waitForSocket(fd, POLLIN, until)) return std::nullopt;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return std::nullopt;
        answer.append(buffer, n);
        if (answer.size() > AppInstance::maxRequestBytes) return std::nullopt;
    }
    return answer.left(answer.indexOf('\n'));
}

// The whole file, for a lock of an open file description.
struct flock wholeFile(short type)
{
    struct flock range{};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    return range;
}

// What stands where the instance lock goes, when it is not this user's own
// file that opens.
struct LockPlace {
    bool regular = true;         // a regular file (of any owner)
    int openError = 0;           // why it could not be opened; 0 when it was
    bool heldByAProgram = false;  // some process holds a lock on it
};

// Whether a process holds a lock of any kind on the file `info` describes,
// as the kernel lists them ("1: OFDLCK ADVISORY WRITE -1 08:01:1234 0 EOF").
// True when the list can't be read: a lock that may be held is never taken
// for damage.
bool lockedByAProcess(const struct stat& info)
{
    const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    std::string text;
    char buffer[8192];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return true;
        }
        text.append(buffer, size_t(n));
    }
    ::close(fd);
    const auto number = [](std::string_view digits, int base, unsigned long long& value) {
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        return ec == std::errc() && end == digits.data() + digits.size();
    };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        const std::string_view word(text.data() + start, end - start);
        start = end + 1;
        // The file's device (major:minor, in hex) and inode.
        const auto first = word.find(':'), second = word.rfind(':');
        if (first == std::string_view::npos || first == second) continue;
        unsigned long long major = 0, minor = 0, inode = 0;
        if (number(word.substr(0, first), 16, major) && number(word.substr(first + 1, second - first - 1), 16, minor) &&
            number(word.substr(second + 1), 10, inode) && major == ::major(info.st_dev) &&
            minor == ::minor(info.st_dev) && inode == info.st_ino)
            return true;
    }
    return false;
}

// Opens the lock at `file` when it is this user's own regular file; else
// -1, with what stands there in `found`.
int openOwnLock(const std::string& file, LockPlace& found)
{
    found = {};
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    struct stat info{};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()) return fd;
    found.openError = fd < 0 ? errno : 0;
    if (fd >= 0) ::close(fd);
    // A folder, a link, a pipe or a device is no lock anyone holds; a
    // regular file may be, by a program of another user or one that opened
    // it before its mode changed.
    found.regular = !AtomicFile::holdsOtherThanRegularFile(file);
    if (found.regular && ::lstat(file.c_str(), &info) == 0) found.heldByAProgram = lockedByAProcess(info);
    return -1;
}

// Holds the data folder's own lock (flock on the folder) for its life.
class FolderGuard {
public:
    explicit FolderGuard(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FolderGuard()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderGuard(const FolderGuard&) = delete;
    FolderGuard& operator=(const FolderGuard&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_;
};

}  // namespace

InstanceLock::~InstanceLock()
{
    if (fd_ < 0) return;
    // The next launch reads no socket of a run that has ended.
    (void)!::ftruncate(fd_, 0);
    ::close(fd_);
}

std::string InstanceLock::path() { return ZentrolPaths::supportFile("instance.lock"); }

Expected<bool, std::string> InstanceLock::take()
{
    if (held()) return true;
    const std::string file = path();
    const std::string folder = ZentrolPaths::folderOf(file);
    const std::string quoted = "“" + file + "”";
    const std::string removeIt = " Remove " + quoted + " (it holds nothing you need) or check that you can write in “" +
                                 folder + "”, then open Zentrol again.";
    if (auto made = AtomicFile::createDirectories(folder, 0700); !made)
        return Unexpected{"The data folder “" + made.error().path + "” can’t be made: " + systemError(made.error().code) +
                          ". Check that you can write in “" + ZentrolPaths::folderOf(made.error().path) +
                          "”, then open Zentrol again."};
    // Never waits on a pipe or follows a link: anything but this user's own
    // file it can open in its place is set aside (a lock holds nothing) and
    // a new one is made, unless a running program holds it.
    LockPlace found;
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = openOwnLock(file, found);
        if (fd >= 0) break;
        // Judged again and set aside only while no other launch does, so
        // that two never each set one aside and take a lock of their own.
        const FolderGuard guard(folder);
        fd = openOwnLock(file, found);
        if (fd >= 0 || !guard.held() || found.heldByAProgram || !AtomicFile::keepAside(file)) break;
    }
    if (fd < 0) {
        if (found.heldByAProgram)
            return Unexpected{"The instance lock " + quoted + " can’t be opened" +
                              (found.openError ? ": " + systemError(found.openError) : std::string()) +
                              ", and another program holds it. Quit that program, then open Zentrol again."};
        if (!found.regular) return Unexpected{"The instance lock " + quoted + " isn’t a file, and it couldn’t be moved aside." + removeIt};
        if (found.openError)
            return Unexpected{"The instance lock " + quoted + " can’t be opened: " + systemError(found.openError) +
                              ", and it couldn’t be moved aside." + removeIt};
        return Unexpected{"The instance lock " + quoted + " isn’t this user’s own file, and it couldn’t be moved aside." +
                          removeIt};
    }
    struct flock range = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        const int code = errno;
        ::close(fd);
        if (code == EAGAIN || code == EACCES) return false;
        return Unexpected{"The instance lock " + quoted + " can’t be taken: " + systemError(code) + "." + removeIt};
    }
    // What a run that ended without tidying up named is gone.
    (void)!::ftruncate(fd, 0);
    fd_ = fd;
    return true;
}

bool InstanceLock::name(const std::string& socket)
{
    if (!held()) return false;
    const std::string line = socket + "\n";
    return ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, line.data(), line.size(), 0) == ssize_t(line.size());
}

std::optional<std::string> InstanceLock::namedSocket()
{
    const int fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> named;
    struct stat info{};
    struct flock range = wholeFile(F_WRLCK);
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid() &&
        ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK) {
        char buffer[512];
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
        const std::string text = n > 0 ? std::string(buffer, size_t(n)) : std::string();
        // Only a whole line: the holder may be writing it.
        const auto end = text.find('\n');
        named = end == std::string::npos ? std::string() : text.substr(0, end);
    }
    ::close(fd);
    return named;
}

AppInstance::AppInstance(QObject* parent) : QObject(parent) {}

AppInstance::~AppInstance()
{
    if (server_) server_->close();
    if (!madeFolder_.isEmpty()) QDir().rmdir(madeFolder_);
    lock_.reset();
}

QString AppInstance::socketPath() const { return server_ && server_->isListening() ? server_->fullServerName() : QString(); }

QJsonObject AppInstance::ask(const QJsonObject& request, int timeoutMs)
{
    const auto until = InstanceClock::now() + std::chrono::milliseconds(timeoutMs);
    int fd = -1;
    // An instance that has just taken the lock names its socket once it listens.
    while (fd < 0) {
        const auto socket = InstanceLock::namedSocket();
        if (!socket) return {};
        fd = connectToOwnSocket(*socket);
        if (fd >= 0) break;
        if (InstanceClock::now() >= until) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    const auto answer = exchangeLine(fd, QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n', until);
    ::close(fd);
    if (!answer) return {};
    const auto document = QJsonDocument::fromJson(*answer);
    return document.isObject() ? document.object() : QJsonObject{};
}

bool AppInstance::listen(std::unique_ptr<InstanceLock> lock)
{
    if (!lock) lock = std::make_unique<InstanceLock>();
    const auto taken = lock->take();
    if (!taken) {
        error_ = QString::fromStdString(taken.error());
        return false;
    }
    if (!*taken) {
        error_ = QStringLiteral("Zentrol is already running.");
        return false;
    }
    error_ = QStringLiteral("No folder for the instance socket is this user’s own.");
    const QString temp = temporaryFolder();
    bool listening = false;
    for (const SocketPlace& place : socketPlaces(temp)) {
        const QString path = QDir(place.folder).filePath(place.name);
        if (fitsSocketAddress(path) && privateSocketFolder(place.folder, place.make) && listenAt(path)) {
            listening = true;
            break;
        }
    }
    if (!listening) {
        // The shared places are someone else's: a fresh folder of this run's own.
        QByteArray folder = QFile::encodeName(QDir(temp).filePath(temporaryName() + "-XXXXXX"));
        if (::mkdtemp(folder.data())) {
            madeFolder_ = QFile::decodeName(folder);
            listening = listenAt(QDir(madeFolder_).filePath(dataFolderKey() + ".sock"));
        }
    }
    if (!listening || !lock->name(QFile::encodeName(socketPath()).toStdString())) {
        if (listening) error_ = QStringLiteral("The instance lock can’t name the socket.");
        if (server_) server_->close();
        return false;
    }
    lock_ = std::move(lock);
    return true;
}

bool AppInstance::listenAt(const QString& path)
{
    // This run holds the lock: a socket file there is one an ended run left.
    QLocalServer::removeServer(path);
    if (!server_) {
        server_ = new QLocalServer(this);
        connect(server_, &QLocalServer::newConnection, this, &AppInstance::accept);
    }
    // The folder is this user's alone; the socket is too.
    if (!server_->listen(path)) {
        error_ = server_->errorString();
        return false;
    }
    (void)::chmod(QFile::encodeName(path).constData(), 0600);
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
