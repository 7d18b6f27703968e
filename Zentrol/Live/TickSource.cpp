#include "Zentrol/Live/TickSource.h"

#include <QCoreApplication>
#include <QPointer>

#include <mutex>

#include "Zentrol/Common/OffThread.h"
#include "core/common/ZentrolPaths.h"

namespace zentrol {

namespace {

std::string tickSourceQueueLabel(std::string_view suffix)
{
    std::string label(ZentrolPaths::appBundleID);
    label.append(suffix);
    return label;
}

// The two halves of one tick, joined by whichever finishes last.
struct PendingTick {
    std::mutex mutex;
    int remaining = 2;
    TickResult result;
};

}  // namespace

EngineTickSource::EngineTickSource() : EngineTickSource(std::make_unique<SamplingEngine>()) {}

EngineTickSource::EngineTickSource(std::unique_ptr<SamplingEngine> engine)
    : engine_(std::move(engine)), engineQueue_(tickSourceQueueLabel(".sampling")), networkQueue_(tickSourceQueueLabel(".process-network"))
{
}

EngineTickSource::~EngineTickSource()
{
    engineQueue_.drain();
    networkQueue_.drain();
}

void EngineTickSource::sample(const TickRequest& request, ProcessNetworkSampler& network,
                              std::function<void(TickResult)> done)
{
    auto pending = std::make_shared<PendingTick>();
    QPointer<EngineTickSource> guard(this);
    auto finish = [pending, guard, done = std::move(done)]() mutable {
        {
            std::lock_guard lock(pending->mutex);
            if (--pending->remaining > 0) return;
        }
        onGuiThread(guard, [pending, done = std::move(done)]() mutable { done(std::move(pending->result)); });
    };
    auto shared = std::make_shared<decltype(finish)>(std::move(finish));
    engineQueue_.async([this, request, pending, shared] {
        MonitorSnapshot snapshot = engine_->sample(request.readings, request.includeProcesses);
        {
            std::lock_guard lock(pending->mutex);
            pending->result.snapshot = std::move(snapshot);
        }
        (*shared)();
    });
    if (!request.networkDue) {
        (*shared)();
        return;
    }
    networkQueue_.async([&network, pending, shared] {
        auto outcome = network.read(true);
        {
            std::lock_guard lock(pending->mutex);
            pending->result.network = std::move(outcome);
        }
        (*shared)();
    });
}

}  // namespace zentrol
