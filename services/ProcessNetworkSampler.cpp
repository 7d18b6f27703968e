#include "services/ProcessNetworkSampler.h"

#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <unordered_set>

#include "core/common/AtomicFile.h"
#include "core/common/Utf8.h"
#include "platform/linux/InetSocketReader.h"

namespace zentrol {
namespace {

bool isExecutableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

NettopNetworkSource::NettopNetworkSource(ToolRunner& runner, ToolTable tools, double deadlineSeconds)
    : runner_(runner), tools_(std::move(tools)), deadlineSeconds_(deadlineSeconds)
{
}

std::optional<std::vector<ProcessNetworkCounters>> NettopNetworkSource::readCounters()
{
    ToolRequest request;
    request.path = "/usr/bin/nettop";
    request.arguments = NettopParser::arguments();
    request = tools_.resolve(std::move(request));
    if (!isExecutableFile(request.path)) return std::nullopt;
    // The deadline covers reading too, so a child that leaves the output
    // open cannot keep the sampler waiting.
    request.timeoutSeconds = deadlineSeconds_;
    const ToolResult result = runner_.run(request);
    if (!result.succeeded()) return std::nullopt;
    return NettopParser::parse(Utf8::sanitized(result.standardOutput));
}

SocketTableNetworkSource::SocketTableNetworkSource(const Clock& clock, std::string procRoot, double rescanSeconds)
    : ownIndex_(std::make_unique<SocketOwnerIndex>(clock, procRoot, rescanSeconds)), owners_(*ownIndex_),
      procRoot_(std::move(procRoot))
{
}

SocketTableNetworkSource::SocketTableNetworkSource(SocketOwnerIndex& owners, std::string procRoot)
    : owners_(owners), procRoot_(std::move(procRoot))
{
}

std::optional<std::vector<ProcessNetworkCounters>> SocketTableNetworkSource::readCounters()
{
    // Only TCP sockets carry byte counts, and one that has moved none adds nothing.
    std::vector<InetSocket> sockets;
    std::vector<uint64_t> inodes;
    for (auto& socket : InetSocketReader::readProtocol(InetSocket::Protocol::tcp, true))
        if (socket.inode && socket.tcp && (socket.tcp->bytesReceived || socket.tcp->bytesAcked)) {
            inodes.push_back(socket.inode);
            sockets.push_back(std::move(socket));
        }
    const auto owners = owners_.owners(inodes);

    std::map<int32_t, ProcessNetworkCounters> byPID;
    std::unordered_set<int32_t> gone;
    for (const auto& socket : sockets) {
        const auto holders = owners.find(socket.inode);
        if (holders == owners.end() || holders->second.empty()) continue;
        const int32_t pid = holders->second.front();  // the lowest
        if (gone.contains(pid)) {
            owners_.forget(socket.inode);
            continue;
        }
        auto [it, added] = byPID.try_emplace(pid);
        if (added) {
            const auto comm = AtomicFile::read(procRoot_ + "/" + std::to_string(pid) + "/comm", 4096);
            // A process that is gone took its sockets' bytes with it, unless
            // another holds them now: the index looks again next time.
            if (!comm) {
                byPID.erase(it);
                gone.insert(pid);
                owners_.forget(socket.inode);
                continue;
            }
            std::string_view name = comm->bytes;
            if (name.ends_with('\n')) name.remove_suffix(1);
            it->second.pid = pid;
            it->second.name = Utf8::sanitized(name);
        }
        it->second.bytesIn += socket.tcp->bytesReceived;
        it->second.bytesOut += socket.tcp->bytesAcked;
    }
    std::vector<ProcessNetworkCounters> out;
    out.reserve(byPID.size());
    for (auto& [pid, counters] : byPID) out.push_back(std::move(counters));
    return out;
}

ProcessNetworkSampler::ProcessNetworkSampler(std::unique_ptr<ProcessNetworkSource> source, const Clock& clock)
    : source_(std::move(source)), clock_(clock)
{
}

std::optional<ProcessNetworkSampler::Outcome> ProcessNetworkSampler::read(bool due)
{
    if (!due) return std::nullopt;
    const std::lock_guard lock(mutex_);
    const Date start = clock_.now();
    if (retryAfter_ && start < *retryAfter_) return Unavailable{};

    if (auto counters = source_->readCounters()) {
        failures_ = 0;
        retryAfter_.reset();
        ProcessNetworkReading reading;
        reading.date = start;
        reading.rates = calculator_.rates(*counters, clock_.monotonicNs());
        if (reading.rates) reading.unmeasured = calculator_.unmeasured();
        for (auto& c : *counters) reading.names.insert_or_assign(c.pid, std::move(c.name));
        return reading;
    }
    ++failures_;
    calculator_.reset();
    if (failures_ < failuresBeforePause) return std::nullopt;
    retryAfter_ = start + pauseSeconds;
    failures_ = 0;
    return Unavailable{};
}

}  // namespace zentrol
