#include "services/ProcessNetworkSampler.h"

#include <unistd.h>

#include <sys/stat.h>

#include "core/common/Utf8.h"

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
