#include "Zentrol/HelperClient/HelperConnection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "core/common/ZentrolPaths.h"
#include "core/process/HelperTaskInfo.h"
#include "core/process/HelperTaskInfoCodec.h"
#include "platform/linux/PeerCheck.h"

namespace zentrol {

namespace {

using ReplyHandler = std::function<void(std::optional<HelperReply>)>;

// One connected socket and the requests waiting on it. The socket is closed
// when the last holder lets go, so a descriptor number is never shut down or
// written to after another file took it.
struct Link {
    int fd = -1;
    std::mutex lock;
    std::map<uint32_t, ReplyHandler> pending;
    bool ended = false;
    uint32_t nextID = 1;

    ~Link()
    {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The answer a waiting caller receives: a reply, or none.
struct Box {
    std::mutex lock;
    std::condition_variable filled;
    bool done = false;
    std::optional<std::vector<HelperTaskInfo>> tasks;
};

}  // namespace

struct HelperConnection::State : std::enable_shared_from_this<HelperConnection::State> {
    Options options;
    mutable std::mutex lock;
    bool enabled = false;
    std::shared_ptr<Link> link;
    // The reader of `link`, or of the link that ended last until it is joined:
    // one reader per live connection, never more.
    std::thread reader;
    std::optional<Date> backoffUntil;
    std::function<void()> onInterrupted;

    // Waits for a reader whose link has ended; a reader that gets here
    // through its own last callbacks is let go to finish by itself.
    static void join(std::thread finished)
    {
        if (!finished.joinable()) return;
        if (finished.get_id() == std::this_thread::get_id()) finished.detach();
        else finished.join();
    }

    // The current link, made when there is none; nothing when the helper is
    // not enabled. A link that could not be made is returned already ended.
    std::shared_ptr<Link> current()
    {
        for (;;) {
            std::thread finished;
            {
                std::lock_guard guard(lock);
                if (!enabled) return nullptr;
                if (link) return link;
                if (!reader.joinable()) return connect();
                finished = std::move(reader);
            }
            // Outside the lock: the ending reader takes it on its way out.
            join(std::move(finished));
        }
    }

    // Under `lock`, with no link and no reader.
    std::shared_ptr<Link> connect()
    {
        auto made = std::make_shared<Link>();
        made->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const bool fits = options.socketPath.size() < sizeof(address.sun_path);
        if (fits) std::memcpy(address.sun_path, options.socketPath.data(), options.socketPath.size());
        const bool connected = made->fd >= 0 && fits &&
                               ::connect(made->fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        // Only the helper's user (root) hears a request. Under socket
        // activation the kernel names systemd, which made the listening
        // socket, as the peer, so the user is what can be checked; a peer
        // that is the helper's program must be the installed one.
        const auto peer = connected ? PeerCheck::credentials(made->fd) : std::nullopt;
        bool trusted = peer && peer->uid == options.helperUID;
        if (trusted && peer->pid != 1) {
            const std::string exe = PeerCheck::canonicalExecutable("/proc/" + std::to_string(peer->pid) + "/exe");
            const bool isHelper = exe.ends_with("/zentrol-helper");
            trusted = !isHelper || exe == PeerCheck::canonicalExecutable(options.helperExecutable);
        }
        if (!trusted) {
            made->ended = true;
            return made;
        }
        link = made;
        reader = std::thread([self = shared_from_this(), made] { self->read(made); });
        return made;
    }

    // Sends one request; `handler` gets the reply, or none when the link
    // ends first or could not carry it. False when the helper is not enabled.
    bool send(const HelperRequest::Body& body, ReplyHandler handler)
    {
        const std::shared_ptr<Link> to = current();
        if (!to) return false;
        {
            std::unique_lock guard(to->lock);
            if (!to->ended) {
                const uint32_t id = to->nextID++;
                to->pending.emplace(id, handler);
                const auto frame = HelperProtocol::frame(HelperRequest{id, body}.encode());
                if (writeAll(to->fd, frame)) return true;
                to->pending.erase(id);
            }
        }
        handler(std::nullopt);
        return true;
    }

    void read(const std::shared_ptr<Link>& from)
    {
        HelperFrameReader frames;
        uint8_t buffer[16384];
        bool sound = true;
        while (sound) {
            const ssize_t n = ::recv(from->fd, buffer, sizeof(buffer), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            frames.append(std::span<const uint8_t>(buffer, static_cast<size_t>(n)));
            while (auto message = frames.next()) {
                auto reply = HelperReply::decode(*message);
                if (!reply) {
                    sound = false;
                    break;
                }
                ReplyHandler handler;
                {
                    std::lock_guard guard(from->lock);
                    auto it = from->pending.find(reply->id);
                    if (it == from->pending.end()) continue;
                    handler = std::move(it->second);
                    from->pending.erase(it);
                }
                handler(std::move(reply));
            }
            if (frames.broken()) sound = false;
        }
        end(from);
    }

    // The link is forgotten first, so a caller woken below makes a new one;
    // every request still waiting is unanswered; an interrupted current link
    // is reported.
    void end(const std::shared_ptr<Link>& which)
    {
        std::function<void()> report;
        {
            std::lock_guard guard(lock);
            if (link == which) {
                link.reset();
                report = onInterrupted;
            }
        }
        std::map<uint32_t, ReplyHandler> unanswered;
        {
            std::lock_guard guard(which->lock);
            which->ended = true;
            unanswered.swap(which->pending);
        }
        for (auto& [id, handler] : unanswered) handler(std::nullopt);
        if (report) report();
    }

    // Ends the current link on purpose (no report) and waits for its reader.
    void drop()
    {
        std::shared_ptr<Link> old;
        std::thread finished;
        {
            std::lock_guard guard(lock);
            old.swap(link);
            finished = std::move(reader);
        }
        if (old) ::shutdown(old->fd, SHUT_RDWR);
        join(std::move(finished));
    }
};

HelperConnection::HelperConnection(Options options) : state_(std::make_shared<State>())
{
    state_->options = std::move(options);
}

HelperConnection::~HelperConnection()
{
    {
        std::lock_guard guard(state_->lock);
        state_->enabled = false;
        state_->onInterrupted = {};
    }
    state_->drop();
}

HelperConnection& HelperConnection::shared()
{
    // The helper of this copy of the app, beside its program.
    static HelperConnection* connection = new HelperConnection(Options{
        std::string(HelperProtocol::socketPath),
        ZentrolPaths::join(QCoreApplication::applicationDirPath().toStdString(), "zentrol-helper"), 0,
        &SystemClock::shared()});
    return *connection;
}

void HelperConnection::setEnabled(bool enabled)
{
    {
        std::lock_guard guard(state_->lock);
        state_->enabled = enabled;
    }
    if (!enabled) state_->drop();
}

bool HelperConnection::isEnabled() const
{
    std::lock_guard guard(state_->lock);
    return state_->enabled;
}

void HelperConnection::setOnInterrupted(std::function<void()> handler)
{
    std::lock_guard guard(state_->lock);
    state_->onInterrupted = std::move(handler);
}

std::optional<Date> HelperConnection::taskInfoBackoffUntil() const
{
    std::lock_guard guard(state_->lock);
    return state_->backoffUntil;
}

size_t HelperConnection::completeTaskCounters(std::vector<ProcessSample>& samples)
{
    const Clock& clock = *state_->options.clock;
    {
        std::lock_guard guard(state_->lock);
        if (!state_->enabled) return 0;
        if (state_->backoffUntil && clock.now() < *state_->backoffUntil) return 0;
    }
    const std::vector<int32_t> pids = HelperTaskInfo::restrictedPIDs(samples);
    if (pids.empty()) return 0;

    // A late reply fills a box nobody reads any more.
    auto box = std::make_shared<Box>();
    const bool sent = state_->send(HelperRequest::TaskInfo{pids}, [box](std::optional<HelperReply> reply) {
        std::optional<std::vector<HelperTaskInfo>> tasks;
        if (reply)
            if (const auto* info = std::get_if<HelperReply::TaskInfo>(&reply->body))
                tasks = HelperTaskInfoCodec::decode(info->data);
        std::lock_guard guard(box->lock);
        box->tasks = std::move(tasks);
        box->done = true;
        box->filled.notify_all();
    });
    if (!sent) return 0;
    std::optional<std::vector<HelperTaskInfo>> tasks;
    {
        std::unique_lock guard(box->lock);
        box->filled.wait_for(guard, std::chrono::duration<double>(taskInfoWait), [&] { return box->done; });
        if (box->done) tasks = box->tasks;
    }
    if (tasks) return HelperTaskInfo::merge(*tasks, samples);
    std::lock_guard guard(state_->lock);
    state_->backoffUntil = clock.now().addingTimeInterval(taskInfoBackoff);
    return 0;
}

bool HelperConnection::setFan(int64_t index, double rpm, double leaseSeconds, FanCompletion completion)
{
    return state_->send(HelperRequest::SetFan{index, rpm, leaseSeconds},
                        [completion = std::move(completion)](std::optional<HelperReply> reply) {
                            const auto* set = reply ? std::get_if<HelperReply::SetFan>(&reply->body) : nullptr;
                            if (!set) return completion(std::nullopt, 0.0);
                            completion(set->fanStatus(), set->appliedRPM);
                        });
}

bool HelperConnection::restoreAutomatic(int64_t index, std::function<void(bool)> completion)
{
    return state_->send(HelperRequest::RestoreAutomatic{index},
                        [completion = std::move(completion)](std::optional<HelperReply> reply) {
                            if (!completion) return;
                            const auto* restored =
                                reply ? std::get_if<HelperReply::RestoreAutomatic>(&reply->body) : nullptr;
                            completion(restored && restored->status == 0);
                        });
}

void HelperConnection::restoreAllFans(double timeout)
{
    auto box = std::make_shared<Box>();
    const bool sent = restoreAutomatic(HelperRequest::RestoreAutomatic::allFans, [box](bool) {
        std::lock_guard guard(box->lock);
        box->done = true;
        box->filled.notify_all();
    });
    if (!sent) return;
    std::unique_lock guard(box->lock);
    box->filled.wait_for(guard, std::chrono::duration<double>(timeout), [&] { return box->done; });
}

}  // namespace zentrol
