#include "helper/HelperService.h"

#include <csignal>

#include <asio/post.hpp>

#include "core/common/Overloaded.h"
#include "core/process/HelperTaskInfoCodec.h"
#include "helper/HelperEndpoint.h"
#include "helper/PowerWatcher.h"

namespace zentrol {

HelperService::HelperService(asio::io_context& io, int listeningFD, Settings settings, Parts parts)
    : io_(io),
      settings_(std::move(settings)),
      clock_(parts.clock),
      taskCounters_(std::move(parts.taskCounters)),
      sleepWatcher_(std::move(parts.sleepWatcher)),
      fans_(std::move(parts.openSMC), std::move(parts.pause)),
      acceptor_(io),
      signals_(io),
      timer_(io),
      acceptRetry_(io),
      workers_(settings_.taskWorkers),
      idleSince_(now())
{
    // Every message of every connection arrives stamped with its sender.
    PeerCheck::stampSenders(listeningFD);
    asio::error_code ignored;
    acceptor_.assign(asio::local::stream_protocol(), listeningFD, ignored);
}

HelperService::~HelperService()
{
    workers_.join();
    // Endpoints refer to the service; let them go first.
    connections_.clear();
}

// Leases and the idle period run on a clock that never goes back, whatever
// is done to the wall clock meanwhile.
Date HelperService::now() const
{
    return Date::fromTimeIntervalSince1970(static_cast<double>(clock_.continuousNs()) / 1e9);
}

bool HelperService::holdsSleepInhibitor() const { return power_ && power_->watcher().holdsInhibitor(); }

int HelperService::run()
{
    start();
    accept();
    io_.run();
    workers_.join();
    return exitStatus_;
}

void HelperService::start()
{
    // Termination: give every fan back, then leave.
    asio::error_code ignored;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) signals_.add(signal, ignored);
    signals_.async_wait([this](const asio::error_code& error, int) {
        if (error) return;
        fans_.restoreEverything();
        finish(0);
    });

    if (sleepWatcher_) {
        if (auto watcher = sleepWatcher_([this] { fans_.restoreEverything(); }))
            power_ = std::make_unique<PowerWatcher>(io_, std::move(watcher));
    }

    scheduleTick();
}

void HelperService::scheduleTick()
{
    timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(settings_.tickSeconds)));
    timer_.async_wait([this](const asio::error_code& error) {
        if (error || finished_) return;
        tick();
        if (!finished_) scheduleTick();
    });
}

void HelperService::tick()
{
    const Date at = now();
    fans_.expire(at);
    fans_.retryOwed();
    if (connections_.empty() && !fans_.hasWorkLeft() && at.timeIntervalSince(idleSince_) >= settings_.idleExitSeconds)
        finish(0);
}

void HelperService::accept()
{
    acceptor_.async_accept([this](const asio::error_code& error, asio::local::stream_protocol::socket socket) {
        if (finished_ || error == asio::error::operation_aborted || !acceptor_.is_open()) return;
        if (error) {
            // Out of descriptors or memory for a moment: try again shortly
            // rather than spinning.
            acceptRetry_.expires_after(std::chrono::milliseconds(100));
            acceptRetry_.async_wait([this](const asio::error_code& e) {
                if (!e && !finished_) accept();
            });
            return;
        }
        // A peer that is not the app gets nothing: not an answer, not a
        // place among the connections. Who writes is checked again for
        // every message.
        const int fd = socket.native_handle();
        const auto peerInode = PeerCheck::peerSocketInode(fd);
        if (peerInode && PeerCheck::stampSenders(fd) && PeerCheck::check(fd, settings_.peer)) {
            const uint64_t owner = nextOwner_++;
            auto endpoint = std::make_shared<HelperEndpoint>(*this, owner, std::move(socket), *peerInode);
            connections_[owner] = endpoint;
            endpoint->start();
        } else {
            asio::error_code ignored;
            socket.close(ignored);
        }
        accept();
    });
}

void HelperService::handle(uint64_t owner, const HelperRequest& request, std::function<void(HelperReply)> reply)
{
    const uint32_t id = request.id;
    std::visit(Overloaded{
                   [&](const HelperRequest::Version&) { reply({id, HelperReply::Version{HelperProtocol::version}}); },
                   [&](const HelperRequest::TaskInfo& t) {
                       const size_t n = std::min(t.pids.size(), HelperTaskInfo::maxCount);
                       std::vector<int32_t> pids(t.pids.begin(), t.pids.begin() + static_cast<std::ptrdiff_t>(n));
                       // Read beside the fan work, so a slow process listing
                       // never holds up a lease.
                       asio::post(workers_, [this, id, pids = std::move(pids), reply = std::move(reply)]() mutable {
                           const auto tasks = taskCounters_ ? taskCounters_(pids) : std::vector<HelperTaskInfo>{};
                           HelperReply answer{id, HelperReply::TaskInfo{HelperTaskInfoCodec::encode(tasks)}};
                           asio::post(io_, [reply = std::move(reply), answer = std::move(answer)] { reply(answer); });
                       });
                   },
                   [&](const HelperRequest::SetFan& s) {
                       const auto result = fans_.setFan(s.index, owner, now(), s.rpm, s.leaseSeconds);
                       reply({id, HelperReply::SetFan{static_cast<int64_t>(result.status), result.appliedRPM}});
                   },
                   [&](const HelperRequest::RestoreAutomatic& r) {
                       const auto status = fans_.restoreAutomatic(r.index);
                       reply({id, HelperReply::RestoreAutomatic{static_cast<int64_t>(status)}});
                   },
               },
               request.body);
}

void HelperService::connectionEnded(uint64_t owner)
{
    fans_.release(owner);
    if (connections_.erase(owner) > 0) idleSince_ = now();
}

void HelperService::finish(int status)
{
    if (finished_) return;
    finished_ = true;
    exitStatus_ = status;
    asio::error_code ignored;
    acceptor_.close(ignored);
    timer_.cancel();
    acceptRetry_.cancel();
    signals_.cancel(ignored);
    io_.stop();
}

}  // namespace zentrol
