#include "Zentrol/Live/ProcessInsights.h"

#include <algorithm>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "core/network/ports/DevServerKind.h"

namespace zentrol {

ProcessInsights::ProcessInsights(AlertDelivery* delivery, SamplerDemandBoard& demands, QObject* parent)
    : QObject(parent), delivery_(delivery), demands_(demands), sensorDemandToken_(UUID::random())
{
}

ProcessInsights::~ProcessInsights()
{
    if (sensorDemandOn_) demands_.set(std::nullopt, sensorDemandToken_);
}

std::vector<AlertFiring> ProcessInsights::update(const std::vector<ProcessRow>& rows, const AppGroupingResult& grouping,
                                                 std::unordered_map<int32_t, std::string> appNames,
                                                 const AlertRuleSet& rules, uint32_t uid, Date now)
{
    appNames_ = std::move(appNames);

    if (lifecycle_.update(rows, appNames_, now) && ended_ != lifecycle_.ended()) {
        ended_ = lifecycle_.ended();
        emit endedChanged();
    }

    // Loops are looked for only while something ended or a loop is known,
    // and again only once what they are found from changed.
    if ((!lifecycle_.ended().empty() || !restartLoops_.empty()) && loopsFoundFrom_ != lifecycle_.loopInputs()) {
        loopsFoundFrom_ = lifecycle_.loopInputs();
        std::map<std::string, RestartLoop> loops;
        for (auto& loop : lifecycle_.restartLoops()) loops.emplace(loop.key, std::move(loop));
        if (loops != restartLoops_) {
            restartLoops_ = std::move(loops);
            emit restartLoopsChanged();
        }
    }

    // The busiest and the largest app, over the app groups and then the
    // processes of no group, found without copying a name.
    const std::string* busiest = nullptr;
    std::optional<double> busiestCPU;
    const std::string* largest = nullptr;
    uint64_t most = 0;
    const auto weigh = [&](const std::string& app, const std::optional<double>& cpu, const std::optional<uint64_t>& memory) {
        if (!busiest) {
            busiest = largest = &app;
            busiestCPU = cpu;
            most = memory.value_or(0);
            return;
        }
        if (cpu.value_or(0) > busiestCPU.value_or(0)) {
            busiest = &app;
            busiestCPU = cpu;
        }
        if (memory && *memory > most) {
            largest = &app;
            most = *memory;
        }
    };
    for (const AppGroup& group : grouping.groups) weigh(group.name, group.combinedCPUPercent(), group.combinedMemoryBytes());
    for (const ProcessRow& row : grouping.ungrouped)
        if (row.sample.pid > 0) weigh(row.sample.name, row.cpuPercent, row.memoryBytes());
    topCPUApp_.reset();
    topMemoryApp_.reset();
    if (busiest && busiestCPU && *busiestCPU > topCPUThreshold) topCPUApp_ = *busiest;
    if (largest) topMemoryApp_ = *largest;

    // Usage per app only while a limit is on; with none, the engine only
    // forgets its streaks.
    std::vector<AppUsage> usages;
    const bool limited =
        std::any_of(rules.appRules.begin(), rules.appRules.end(), [](const AppAlertRule& rule) { return rule.isEnabled; });
    if (limited) {
        usages.reserve(grouping.groups.size() + grouping.ungrouped.size());
        for (const AppGroup& group : grouping.groups) {
            int32_t pid = 0;
            if (group.mainPID) pid = *group.mainPID;
            else if (!group.members.empty()) pid = group.members.front().sample.pid;
            usages.push_back({group.name, pid, group.combinedCPUPercent(), group.combinedMemoryBytes()});
        }
        for (const ProcessRow& row : grouping.ungrouped)
            if (row.sample.pid > 0) usages.push_back({row.sample.name, row.sample.pid, row.cpuPercent, row.memoryBytes()});
    }
    std::vector<AlertFiring> firings = appEngine_.step(usages, rules, now);

    std::vector<ProcessRow> servers;
    for (const ProcessRow& row : rows)
        if (row.sample.uid == uid && row.sample.pid > 0 && isDevServer(row)) servers.push_back(row);
    devIdle_.update(servers, now);
    ++devRevision_;
    emit devRevisionChanged();

    std::vector<DevIdleAlertInput> inputs;
    inputs.reserve(servers.size());
    for (const ProcessRow& row : servers)
        inputs.push_back({row.sample.pid, row.sample.name, row.sample.startTime,
                          devIdle_.idleSeconds(row.sample.pid, &row, now), {}});
    for (auto& firing : devAlertEngine_.step(inputs, rules, now)) firings.push_back(std::move(firing));
    return firings;
}

bool ProcessInsights::isDevServer(const ProcessRow& row)
{
    // Asked of the same processes at every tick: a pid's answer stands
    // while its name and path do.
    auto [known, isNew] = devByPID_.try_emplace(row.sample.pid);
    DevGuess& guess = known->second;
    if (!isNew && guess.name == row.sample.name && guess.path == row.sample.path) return guess.server;
    std::string key = row.sample.path.value_or("");
    key.push_back('\0');
    key += row.sample.name;
    bool server = false;
    if (const auto it = devPathCache_.find(key); it != devPathCache_.end()) {
        server = it->second;
    } else {
        server = DevServerClassifier::classify(row.sample.name, row.sample.path, {}).has_value();
        if (devPathCache_.size() > devPathCacheLimit) devPathCache_.clear();
        devPathCache_.emplace(std::move(key), server);
    }
    guess = {row.sample.name, row.sample.path, server};
    // Pids of processes long gone: start again rather than grow.
    if (devByPID_.size() > devPathCacheLimit) devByPID_.clear();
    return server;
}

std::vector<AlertFiring> ProcessInsights::systemAlerts(const ProcessMonitor& monitor, Date now)
{
    const AlertRuleSet& rules = monitor.alertRules();
    // While the temperature rule is on, the sensors are read even with no
    // view showing them, so the rule has readings in the background.
    const bool wantsSensors = rules.rule(AlertKind::temperature).isEnabled;
    if (wantsSensors != sensorDemandOn_) {
        sensorDemandOn_ = wantsSensors;
        demands_.set(wantsSensors ? std::optional<SamplerDemand>(SamplerDemand::sensors()) : std::nullopt,
                     sensorDemandToken_);
    }

    SystemAlertInput input;
    input.thermal = monitor.thermal();
    input.pressure = monitor.pressure();
    if (monitor.network()) input.networkRate = monitor.network()->inPerSec + monitor.network()->outPerSec;
    const HardwareStore& hardware = monitor.hardware();
    if (hardware.startupVolume()) {
        input.startupFreeBytes = hardware.startupVolume()->availableBytes;
        input.startupName = hardware.startupVolume()->name;
    } else {
        input.startupName = "the startup disk";
    }
    if (hardware.sensors())
        if (const auto hottest = hardware.sensors()->hottest(SensorGroup::cpu)) input.hottestCPU = hottest->celsius;
    input.topCPUApp = topCPUApp_;
    input.topMemoryApp = topMemoryApp_;
    return systemEngine_.step(input, rules, now);
}

void ProcessInsights::post(const std::vector<AlertFiring>& firings, Date now, int64_t limit)
{
    if (firings.empty()) return;
    if (!postedDate_ || *postedDate_ != now) {
        postedDate_ = now;
        postedCount_ = 0;
    }
    for (const AlertFiring& firing : firings) {
        if (delivery_) delivery_->log(firing, now);
        if (postedCount_ < limit) {
            ++postedCount_;
            if (delivery_) delivery_->notify(firing);
        }
    }
}

const EndedProcess* ProcessInsights::endedProcess(int32_t pid) const
{
    for (const EndedProcess& process : ended_)
        if (process.pid == pid) return &process;
    return nullptr;
}

const EndedProcess* ProcessInsights::endedProcess(int32_t pid, const std::optional<Date>& startTime) const
{
    for (const EndedProcess& process : ended_)
        if (process.pid == pid && isSameProcess(process.startTime, startTime)) return &process;
    return nullptr;
}

const RestartLoop* ProcessInsights::restartLoop(const EndedProcess& ended) const
{
    const auto it = restartLoops_.find(RestartLoop::identityKey(ended.name, ended.path, ended.uid));
    return it == restartLoops_.end() ? nullptr : &it->second;
}

const RestartLoop* ProcessInsights::restartLoop(const ProcessRow& row) const
{
    if (restartLoops_.empty()) return nullptr;
    const auto it = restartLoops_.find(RestartLoop::identityKey(row.sample.name, row.sample.path, row.sample.uid));
    return it == restartLoops_.end() ? nullptr : &it->second;
}

}  // namespace zentrol
