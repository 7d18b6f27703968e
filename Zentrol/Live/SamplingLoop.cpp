#include "Zentrol/Live/SamplingLoop.h"

#include <optional>

namespace zentrol {

// One run from start to cancellation; its ticks and waits hold it, so a late
// answer can tell that its run has ended.
struct SamplingLoop::Run {
    bool cancelled = false;
    std::optional<Sleeper::Handle> wait;
};

SamplingLoop::SamplingLoop(Sleeper& sleeper, Callbacks callbacks) : sleeper_(sleeper), callbacks_(std::move(callbacks)) {}

SamplingLoop::~SamplingLoop() { cancel(); }

void SamplingLoop::start()
{
    if (run_) return;
    run_ = std::make_shared<Run>();
    tick(run_, true, &SamplingLoop::afterFirstTick);
}

void SamplingLoop::cancel()
{
    if (!run_) return;
    run_->cancelled = true;
    if (run_->wait) sleeper_.cancel(*run_->wait);
    run_.reset();
    state_ = State::stopped;
}

void SamplingLoop::tick(const std::shared_ptr<Run>& run, bool includeProcesses,
                        void (SamplingLoop::*next)(const std::shared_ptr<Run>&))
{
    state_ = State::ticking;
    std::weak_ptr<Run> weak = run;
    callbacks_.tick(
        includeProcesses, [weak] {
            const auto r = weak.lock();
            return !r || r->cancelled;
        },
        [this, weak, next] {
            const auto r = weak.lock();
            if (!r || r->cancelled) return;
            (this->*next)(r);
        });
}

void SamplingLoop::afterFirstTick(const std::shared_ptr<Run>& run)
{
    if (!callbacks_.isForeground()) {
        waitForNext(run);
        return;
    }
    state_ = State::settling;
    std::weak_ptr<Run> weak = run;
    run->wait = sleeper_.sleep(settleSeconds, 0, [this, weak] {
        const auto r = weak.lock();
        if (!r || r->cancelled) return;
        r->wait.reset();
        waitForNext(r);
    });
}

void SamplingLoop::waitForNext(const std::shared_ptr<Run>& run)
{
    const bool foreground = callbacks_.isForeground();
    const Plan plan = callbacks_.plan(foreground);
    state_ = State::waiting;
    std::weak_ptr<Run> weak = run;
    run->wait = sleeper_.sleep(plan.period, plan.tolerance, [this, weak, foreground] {
        const auto r = weak.lock();
        if (!r || r->cancelled) return;
        r->wait.reset();
        afterWait(r, foreground);
    });
}

void SamplingLoop::afterWait(const std::shared_ptr<Run>& run, bool foreground)
{
    const bool include = foreground || callbacks_.processesDue();
    tick(run, include, &SamplingLoop::waitForNext);
}

}  // namespace zentrol
