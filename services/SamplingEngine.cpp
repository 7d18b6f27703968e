#include "services/SamplingEngine.h"

#include <algorithm>

#include "core/process/ProcessNaming.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/LinuxSystemReader.h"

namespace zentrol {

SamplingEngine::SamplingEngine() : SamplingEngine(std::make_unique<LinuxProcessReader>(), std::make_unique<LinuxSystemReader>())
{
}

SamplingEngine::SamplingEngine(TaskCounterCompletion completion) : SamplingEngine()
{
    completion_ = std::move(completion);
}

std::unique_ptr<SamplingEngine> SamplingEngine::forOneSnapshot(WakeUps wakeUps)
{
    auto processes = std::make_unique<LinuxProcessReader>();
    processes->readForAFewPasses();
    auto system = std::make_unique<LinuxSystemReader>();
    // A machine without a battery has none a second later.
    const bool batteryless = wakeUps == WakeUps::onBatteryOnly && system->powerSources().isEmpty();
    if (batteryless) processes->leaveOutWakeUps();
    std::unique_ptr<SamplingEngine> engine(new SamplingEngine(std::move(processes), std::move(system)));
    if (batteryless) engine->hasBattery_ = false;
    return engine;
}

SamplingEngine::SamplingEngine(std::unique_ptr<ProcessReader> processes, std::unique_ptr<SystemReader> system)
    : ownedProcesses_(std::move(processes)),
      ownedSystem_(std::move(system)),
      processes_(*ownedProcesses_),
      system_(*ownedSystem_),
      clock_(SystemClock::shared()),
      demands_(SamplerDemandBoard::shared()),
      hardware_(system_, SensorReader::forLinux())
{
}

SamplingEngine::SamplingEngine(ProcessReader& processes, SystemReader& system, const Clock& clock,
                               TaskCounterCompletion completion, SamplerDemandBoard& demands)
    : processes_(processes),
      system_(system),
      clock_(clock),
      completion_(std::move(completion)),
      demands_(demands),
      hardware_(system_)
{
}

SamplingEngine::~SamplingEngine() = default;

MonitorSnapshot SamplingEngine::sample(HostReadings readings, bool includeProcesses)
{
    const std::lock_guard lock(mutex_);
    MonitorSnapshot snapshot;
    snapshot.date = clock_.now();
    const uint64_t nowNs = clock_.monotonicNs();
    snapshot.readings = readings;
    if (includeProcesses) {
        std::vector<ProcessSample> samples;
        const auto pids = processes_.listAllPIDs();
        samples.reserve(pids.size());
        ++pass_;
        for (const int32_t pid : pids)
            if (auto sample = readProcess(pid)) samples.push_back(std::move(*sample));
        // The names of processes that are gone.
        std::erase_if(names_, [&](const auto& entry) { return entry.second.pass != pass_; });

        const auto restricted = [&] {
            return static_cast<int64_t>(
                std::count_if(samples.begin(), samples.end(), [](const ProcessSample& s) { return s.accessDenied; }));
        };
        snapshot.restrictedCount = restricted();
        if (snapshot.restrictedCount > 0 && completion_ && completion_(samples) > 0)
            snapshot.restrictedCount = restricted();

        const auto& cpu = calculator_.update(samples, nowNs, snapshot.date);
        const auto& io = ioCalculator_.update(samples, nowNs, snapshot.date);
        snapshot.rows = ProcessRow::rows(std::move(samples), cpu, io);
        snapshot.includesProcesses = true;
    }
    snapshot.system = systemSnapshot(snapshot.date, nowNs, readings);
    return snapshot;
}

std::optional<ProcessSample> SamplingEngine::processSample(int32_t pid)
{
    const std::lock_guard lock(mutex_);
    return readProcess(pid);
}

std::optional<ProcessSample> SamplingEngine::readProcess(int32_t pid)
{
    auto reading = processes_.read(pid);
    // A process that has ended is listed nowhere, as one already reaped: it
    // ends under what was read while it ran.
    if (!reading || reading->sample.exited) return std::nullopt;
    ProcessSample& sample = reading->sample;
    KnownName& known = names_[pid];
    known.pass = pass_;
    sample.userName = userNameLocked(sample.uid);
    if (!known.name.empty() && known.start == sample.startTime && known.executableGone == reading->executableGone &&
        known.kernelName == reading->kernelName && known.path == sample.path) {
        sample.name = known.name;
        return std::move(reading->sample);
    }
    // Built once: the profile's folder list would be built for every process of every pass.
    static const ProcessNaming::Profile profile = ProcessNaming::Profile::linuxProfile();
    const std::optional<std::string> kernelName = reading->kernelName;
    if (reading->executableGone) {
        // Its link names no file (a program run from memory, a deleted one):
        // the command it was started as, as ps lists it, else the kernel's name.
        const auto command = firstArgumentLocked(pid, sample.startTime);
        if (auto name = command ? ProcessNaming::nameFromArgument(*command) : std::nullopt) sample.name = std::move(*name);
        else sample.name = ProcessNaming::displayName(std::nullopt, std::nullopt, kernelName, kernelName, pid, command, profile);
    } else {
        const auto command = commandNameLocked(pid, sample.path, sample.startTime);
        sample.name = ProcessNaming::displayName(std::nullopt, sample.path, kernelName, kernelName, pid, command, profile);
    }
    known.start = sample.startTime;
    known.path = sample.path;
    known.kernelName = std::move(reading->kernelName);
    known.executableGone = reading->executableGone;
    known.name = sample.name;
    return std::move(reading->sample);
}

std::optional<std::string> SamplingEngine::commandName(int32_t pid, const std::optional<std::string>& path,
                                                       std::optional<Date> startTime)
{
    const std::lock_guard lock(mutex_);
    return commandNameLocked(pid, path, startTime);
}

std::optional<std::string> SamplingEngine::commandNameLocked(int32_t pid, const std::optional<std::string>& path,
                                                             std::optional<Date> startTime)
{
    if (!path || !ProcessNaming::isVersionLike(ProcessNaming::lastPathComponent(*path))) return std::nullopt;
    return firstArgumentLocked(pid, startTime);
}

std::optional<std::string> SamplingEngine::firstArgumentLocked(int32_t pid, std::optional<Date> startTime)
{
    if (const auto cached = versionNamedCommands_.find(pid);
        cached != versionNamedCommands_.end() && cached->second.start == startTime)
        return cached->second.name;
    if (versionNamedCommands_.size() > maxVersionNamedCommands) {
        // Names made from these are made again, from the commands read anew.
        versionNamedCommands_.clear();
        for (auto& [id, known] : names_) known.name.clear();
    }
    std::optional<std::string> name;
    if (const auto args = processes_.arguments(pid); args && !args->executablePath.empty() && !args->arguments.empty())
        name = args->arguments.front();
    versionNamedCommands_[pid] = CommandName{startTime, name};
    return name;
}

std::string SamplingEngine::userName(uint32_t uid)
{
    const std::lock_guard lock(mutex_);
    return userNameLocked(uid);
}

std::string SamplingEngine::userNameLocked(uint32_t uid)
{
    if (const auto cached = userNameCache_.find(uid); cached != userNameCache_.end()) return cached->second;
    std::string name = processes_.userName(uid).value_or(std::to_string(uid));
    userNameCache_.emplace(uid, name);
    return name;
}

SystemSnapshot SamplingEngine::systemSnapshot(Date date, uint64_t nowNs, HostReadings readings)
{
    SystemSnapshot system;
    std::tie(system.network, system.disk) = throughput(nowNs, readings);
    system.cpu = hostCPUUsage();
    system.memory = memorySnapshot();
    system.pressure = system_.memoryPressure();
    if (readings.contains(HostReadings::gpu())) system.gpu = system_.gpuUtilization();
    system.thermal = system_.thermalState();
    if (readings.contains(HostReadings::power()) && hasBattery_) {
        const PowerSourceReading sources = system_.powerSources();
        if (sources.isEmpty()) {
            // No battery now means none later: never asked again.
            hasBattery_ = false;
        } else {
            system.power = PowerStatus::from(sources.powerSource ? &*sources.powerSource : nullptr,
                                             sources.battery ? &*sources.battery : nullptr);
        }
    }
    system.hardware = hardware_.sample(date, demands_.unionOfAll(), system.power);
    return system;
}

std::pair<std::optional<Throughput>, std::optional<Throughput>> SamplingEngine::throughput(uint64_t nowNs,
                                                                                            HostReadings readings)
{
    const bool due = !lastSystemSampleNs_ || *lastSystemSampleNs_ >= nowNs ||
                     nowNs - *lastSystemSampleNs_ > minimumIntervalNs - 1;
    if (due) {
        lastSystemSampleNs_ = nowNs;
        if (readings.contains(HostReadings::network()))
            lastNetwork_ = networkCalculator_.update(system_.interfaceCounters(), nowNs);
        if (readings.contains(HostReadings::disk())) lastDisk_ = diskCalculator_.update(system_.blockStorageCounters(), nowNs);
    }
    return {readings.contains(HostReadings::network()) ? lastNetwork_ : std::nullopt,
            readings.contains(HostReadings::disk()) ? lastDisk_ : std::nullopt};
}

std::optional<HostCPUUsage> SamplingEngine::hostCPUUsage()
{
    const auto ticks = system_.hostCPUTicks();
    if (!ticks) return std::nullopt;
    const auto previous = std::exchange(previousHostTicks_, *ticks);
    if (!previous) return std::nullopt;
    return HostCPUUsage::between(*previous, *ticks);
}

std::optional<MemorySnapshot> SamplingEngine::memorySnapshot()
{
    if (!memoryGeometry_) memoryGeometry_ = std::pair{system_.pageSize(), system_.physicalMemory()};
    return system_.memory(memoryGeometry_->first, memoryGeometry_->second);
}

}  // namespace zentrol
