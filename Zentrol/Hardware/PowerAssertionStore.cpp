#include "Zentrol/Hardware/PowerAssertionStore.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <set>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/ProcessInsights.h"
#include "Zentrol/Live/ProcessMonitor.h"
#include "core/common/Clock.h"
#include "platform/linux/LogindInhibitorReader.h"
#include "platform/linux/ProcessStartTime.h"
#include "services/SerialQueue.h"

namespace zentrol {

const std::vector<std::string>& PowerAssertionStore::systemPathPrefixes()
{
    // The Mac's own prefixes and this system's: daemons under /usr/lib/systemd.
    static const std::vector<std::string> prefixes = {"/System/",  "/usr/libexec/", "/usr/sbin/",
                                                      "/sbin/",    "/Library/Apple/", "/usr/lib/systemd/"};
    return prefixes;
}

PowerAssertionStore& PowerAssertionStore::shared()
{
    static auto* store = new PowerAssertionStore(&PowerAssertionStore::readAssertions);
    return *store;
}

PowerAssertionStore::PowerAssertionStore(Reader reader, std::function<Date()> now, StartTimeLookup processStart,
                                         QObject* parent)
    : QObject(parent),
      reader_(std::move(reader)),
      now_(now ? std::move(now) : [] { return SystemClock::shared().now(); }),
      processStart_(processStart ? std::move(processStart)
                                 : [](int32_t pid) { return ProcessStartTime::shared().of(pid); }),
      queue_(std::make_unique<SerialQueue>("zentrol.awake"))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PowerAssertionStore::poll);
}

PowerAssertionStore::~PowerAssertionStore()
{
    timer_.stop();
    queue_.reset();  // waits for a read under way; its result finds the store gone
}

std::vector<PowerAssertion> PowerAssertionStore::readAssertions() { return LogindInhibitorReader::assertions(); }

void PowerAssertionStore::beginDemand()
{
    ++demand_;
    if (demand_ == 1 && !polling_) {
        polling_ = true;
        ++generation_;
        poll();
    }
}

void PowerAssertionStore::endDemand()
{
    if (demand_ > 1) {
        --demand_;
        return;
    }
    demand_ = 0;
    if (polling_) {
        polling_ = false;
        ++generation_;
        timer_.stop();
    }
}

void PowerAssertionStore::poll()
{
    if (!polling_ || reading_) return;
    reading_ = true;
    const uint64_t generation = generation_;
    QPointer<PowerAssertionStore> self(this);
    queue_->async([self, generation, reader = reader_] {
        auto assertions = reader();
        onGuiThread(self, [self, generation, assertions = std::move(assertions)]() mutable {
            self->reading_ = false;
            if (generation != self->generation_ || !self->polling_) {
                // The demand ended meanwhile; a new demand may be waiting for this read to finish.
                if (self->polling_) self->poll();
                return;
            }
            self->apply(std::move(assertions));
            self->timer_.start(pollMilliseconds);
        });
    });
}

void PowerAssertionStore::apply(std::vector<PowerAssertion> assertions)
{
    assertions = starts_.stamp(std::move(assertions), now_(), processStart_);
    if (assertions != assertions_) {
        assertions_ = std::move(assertions);
        emit assertionsChanged();
    }
    lastRead_ = now_();
    emit lastReadChanged();
}

namespace {

const AppGroup* groupOf(int32_t pid, const AppGroupingResult& grouping)
{
    for (const AppGroup& group : grouping.groups)
        for (const ProcessRow& member : group.members)
            if (member.sample.pid == pid) return &group;
    return nullptr;
}

}  // namespace

std::optional<AssertionSummary::Owner> PowerAssertionStore::owner(int32_t pid, const ProcessFacts& facts)
{
    const auto row = facts.rows.find(pid);
    if (row == facts.rows.end()) return std::nullopt;
    const ProcessSample& sample = row->second.sample;

    bool isSystem = false;
    if (sample.uid != facts.currentUID) {
        isSystem = true;
    } else if (sample.path) {
        const std::string& path = *sample.path;
        for (const std::string& prefix : systemPathPrefixes())
            if (path.starts_with(prefix)) isSystem = true;
        if (path.starts_with("/System/Applications/")) isSystem = false;
    }

    std::string name = sample.name;
    if (const auto app = facts.appNames.find(pid); app != facts.appNames.end() && !app->second.empty())
        name = app->second;
    // The app's own process stands for its helpers; never another program
    // that merely shares the name.
    int32_t ownerPID = pid;
    if (const AppGroup* group = groupOf(pid, facts.grouping); group && group->mainPID) ownerPID = *group->mainPID;
    return AssertionSummary::Owner{name, ownerPID, isSystem};
}

std::vector<AwakeHolder> PowerAssertionStore::holders(const std::vector<PowerAssertion>& assertions,
                                                      const ProcessFacts& facts)
{
    return AssertionSummary::holders(assertions, [&](int32_t pid) { return owner(pid, facts); });
}

std::optional<int32_t> PowerAssertionStore::quitTarget(const AwakeHolder& holder, const ProcessFacts& facts)
{
    if (holder.isSystem || holder.pids.empty()) return std::nullopt;
    std::set<int32_t> targets;
    for (const int32_t pid : holder.pids) {
        if (!facts.rows.contains(pid)) return std::nullopt;  // gone: nothing to identify it by
        const AppGroup* group = groupOf(pid, facts.grouping);
        if (group && !group->mainPID) return std::nullopt;
        targets.insert(group ? *group->mainPID : pid);
    }
    if (targets.size() != 1) return std::nullopt;
    return *targets.begin();
}

namespace {

PowerAssertionStore::ProcessFacts factsOf(const ProcessMonitor& monitor)
{
    return {monitor.rowsByPID(), monitor.currentUID(), monitor.insights().appNames(), monitor.grouping()};
}

}  // namespace

std::vector<AwakeHolder> PowerAssertionStore::holders(const ProcessMonitor& monitor) const
{
    return holders(assertions_, factsOf(monitor));
}

std::optional<int32_t> PowerAssertionStore::quitTarget(const AwakeHolder& holder, const ProcessMonitor& monitor) const
{
    return quitTarget(holder, factsOf(monitor));
}

std::optional<PowerAssertionEffect> PowerAssertionStore::effect(int32_t pid) const
{
    std::optional<PowerAssertionEffect> strongest;
    for (const PowerAssertion& a : assertions_)
        if (a.pid == pid && (!strongest || a.effect > *strongest)) strongest = a.effect;
    return strongest;
}

}  // namespace zentrol
