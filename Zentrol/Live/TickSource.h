#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

#include "services/MonitorSnapshot.h"
#include "services/ProcessNetworkSampler.h"
#include "services/SamplingEngine.h"
#include "services/SerialQueue.h"

namespace zentrol {

// What one tick asks for.
struct TickRequest {
    HostReadings readings;
    bool includeProcesses = false;
    bool networkDue = false;  // the per-process network reading
    friend bool operator==(const TickRequest&, const TickRequest&) = default;
};

// What one tick brings back: the engine's snapshot and the network
// sampler's outcome (none when not due or not ready).
struct TickResult {
    MonitorSnapshot snapshot;
    std::optional<ProcessNetworkSampler::Outcome> network;
};

// Takes the samples of a tick off the GUI thread and hands them back on it.
class TickSource {
public:
    virtual ~TickSource() = default;
    // `done` runs later on the GUI thread, never inside the call, and never
    // after the source is destroyed.
    virtual void sample(const TickRequest& request, ProcessNetworkSampler& network,
                        std::function<void(TickResult)> done) = 0;
};

// The sampling engine on its own serial queue and the network reading on
// another, side by side; the tick is answered when both are done.
class EngineTickSource final : public QObject, public TickSource {
    Q_OBJECT
public:
    // This machine.
    EngineTickSource();
    explicit EngineTickSource(std::unique_ptr<SamplingEngine> engine);
    ~EngineTickSource() override;

    SamplingEngine& engine() { return *engine_; }
    void sample(const TickRequest& request, ProcessNetworkSampler& network, std::function<void(TickResult)> done) override;

private:
    std::unique_ptr<SamplingEngine> engine_;
    // Declared after the engine: destroyed first, so no queued pass outlives it.
    SerialQueue engineQueue_;
    SerialQueue networkQueue_;
};

}  // namespace zentrol
