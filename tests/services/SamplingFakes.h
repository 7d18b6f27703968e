#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zentrol/platform/ProcessReader.h"
#include "zentrol/platform/SystemReader.h"

namespace zentrol::test {

// Processes as a test sets them, counting what the engine asks.
struct FakeProcessReader final : ProcessReader {
    std::vector<ProcessReading> processes;  // in "kernel" order
    std::map<int32_t, ProcArgs> args;
    std::map<uint32_t, std::string> users;
    int argumentReads = 0;
    int userLookups = 0;

    std::vector<int32_t> listAllPIDs() override
    {
        std::vector<int32_t> pids;
        for (const auto& p : processes) pids.push_back(p.sample.pid);
        return pids;
    }
    std::optional<ProcessReading> read(int32_t pid) override
    {
        for (const auto& p : processes)
            if (p.sample.pid == pid) return p;
        return std::nullopt;
    }
    std::optional<ProcArgs> arguments(int32_t pid) override
    {
        ++argumentReads;
        const auto it = args.find(pid);
        if (it == args.end()) return std::nullopt;
        return it->second;
    }
    std::optional<std::string> userName(uint32_t uid) override
    {
        ++userLookups;
        const auto it = users.find(uid);
        if (it == users.end()) return std::nullopt;
        return it->second;
    }
};

// A machine as a test sets it, counting the reads that must stay rare.
struct FakeSystemReader final : SystemReader {
    std::optional<HostCPUTicks> ticks = HostCPUTicks{100, 100, 100, 100};
    DeviceCounterMap network{{"eth0", {1000, 1000}}};
    DeviceCounterMap disk{{"sda", {4096, 4096}}};
    std::optional<double> gpu = 0.5;
    PowerSourceReading power;
    std::optional<std::vector<HostCPUTicks>> cores = std::vector<HostCPUTicks>{{1, 1, 1, 1}, {2, 2, 2, 2}};
    std::vector<VolumeInfo> rootVolume;
    std::vector<VolumeInfo> allVolumes;
    int interfaceReads = 0;
    int diskReads = 0;
    int powerReads = 0;
    int volumeReads = 0;
    int batteryReads = 0;
    int sensorReads = 0;

    uint64_t pageSize() override { return 4096; }
    uint64_t physicalMemory() override { return 4096 * 1000; }
    std::optional<HostCPUTicks> hostCPUTicks() override { return ticks; }
    std::optional<MemorySnapshot> memory(uint64_t page, uint64_t total) override
    {
        MemorySnapshot m;
        m.pageSize = page;
        m.totalBytes = total;
        m.free = 500;
        m.internalPages = 250;
        return m;
    }
    MemoryPressure memoryPressure() override { return MemoryPressure::warning; }
    DeviceCounterMap interfaceCounters() override {
        ++interfaceReads;
        return network;
    }
    DeviceCounterMap blockStorageCounters() override {
        ++diskReads;
        return disk;
    }
    std::optional<double> gpuUtilization() override { return gpu; }
    ThermalLevel thermalState() override { return ThermalLevel::fair; }
    PowerSourceReading powerSources() override {
        ++powerReads;
        return power;
    }
    std::optional<std::vector<HostCPUTicks>> perCoreTicks() override { return cores; }
    CoreTopology coreTopology(int64_t count) override
    {
        return {std::vector<CoreKind>(static_cast<size_t>(count), CoreKind::unknown)};
    }
    std::optional<LoadAverage> loadAverage() override { return LoadAverage{1, 2, 3}; }
    std::optional<Date> bootTime() override { return Date::fromTimeIntervalSince1970(1000); }
    std::optional<SwapUsage> swap() override { return SwapUsage(100, 40, false); }
    std::vector<VolumeInfo> volumes(bool all) override {
        ++volumeReads;
        return all ? allVolumes : rootVolume;
    }
    SensorSnapshot sensors() override {
        ++sensorReads;
        return SensorSnapshot{};
    }
    std::optional<BatteryDetails> batteryDetails(bool) override {
        ++batteryReads;
        return BatteryDetails{};
    }
};

}  // namespace zentrol::test
