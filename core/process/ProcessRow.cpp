#include "core/process/ProcessRow.h"

#include <cmath>

namespace zentrol {

std::optional<double> EnergyEstimator::estimate(std::optional<double> cpuPercent, const std::optional<ProcessIORates>& rates)
{
    if (!cpuPercent || !std::isfinite(*cpuPercent)) return std::nullopt;
    double score = *cpuPercent >= 0 ? *cpuPercent : 0;
    if (rates) {
        score += idleWakeupWeight * rates->idleWakeupsPerSec;
        score += interruptWakeupWeight * rates->interruptWakeupsPerSec;
    }
    if (!std::isfinite(score)) return std::nullopt;
    return score;
}

std::vector<ProcessRow> ProcessRow::rows(const std::vector<ProcessSample>& samples, const PidMap<double>& cpuPercents,
                                         const PidMap<ProcessIORates>& ioRates)
{
    return rows(std::vector<ProcessSample>(samples), cpuPercents, ioRates);
}

std::vector<ProcessRow> ProcessRow::rows(std::vector<ProcessSample>&& samples, const PidMap<double>& cpuPercents,
                                         const PidMap<ProcessIORates>& ioRates)
{
    std::vector<ProcessRow> result;
    if (samples.empty()) return result;
    result.reserve(samples.size());
    for (auto& sample : samples) {
        ProcessRow& row = result.emplace_back();
        if (const auto it = cpuPercents.find(sample.pid); it != cpuPercents.end()) row.cpuPercent = it->second;
        if (const auto it = ioRates.find(sample.pid); it != ioRates.end()) row.ioRates = it->second;
        row.energyImpact = EnergyEstimator::estimate(row.cpuPercent, row.ioRates);
        row.sample = std::move(sample);
    }
    samples.clear();
    return result;
}

}  // namespace zentrol
