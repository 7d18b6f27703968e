#include "core/history/TimelineDownsampler.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/common/Numeric.h"
#include "core/history/OffenderAccumulator.h"

namespace zentrol {
namespace {

// A reading read back from the file may be NaN or infinite; it counts as 0
// so one bad record cannot poison a whole bucket.
double finiteOr0(float v)
{
    return std::isfinite(v) ? v : 0.0;
}

struct Acc {
    double weight = 0, cpu = 0, mem = 0, nIn = 0, nOut = 0, dR = 0, dW = 0;
    double gpu = 0, gpuWeight = 0, watts = 0, wattsWeight = 0;
    float peak = 0;
    uint8_t pressure = 0, thermal = 0;

    void add(const TimelineSample& s)
    {
        // A span below a millisecond, or one that is not a number of seconds
        // at all, weighs a millisecond.
        const float span = std::isfinite(s.span) ? std::max(s.span, 0.001f) : 0.001f;
        const double w = span;
        weight += w;
        cpu += finiteOr0(s.cpu) * w;
        mem += finiteOr0(s.memory) * w;
        nIn += finiteOr0(s.networkIn) * w;
        nOut += finiteOr0(s.networkOut) * w;
        dR += finiteOr0(s.diskRead) * w;
        dW += finiteOr0(s.diskWrite) * w;
        if (s.gpu && std::isfinite(*s.gpu)) {
            gpu += *s.gpu * w;
            gpuWeight += w;
        }
        if (s.batteryWatts && std::isfinite(*s.batteryWatts)) {
            watts += *s.batteryWatts * w;
            wattsWeight += w;
        }
        for (float v : {s.cpuPeak, s.cpu})
            if (std::isfinite(v)) peak = std::max(peak, v);
        pressure = std::max(pressure, s.pressure);
        thermal = std::max(thermal, s.thermal);
    }

    TimelineSample result(Date date, double span) const
    {
        TimelineSample s;
        s.date = date;
        s.span = storedFloat(span);
        s.cpu = storedFloat(cpu / weight);
        s.cpuPeak = peak;
        s.memory = storedFloat(mem / weight);
        s.pressure = pressure;
        s.thermal = thermal;
        if (gpuWeight > 0) s.gpu = storedFloat(gpu / gpuWeight);
        s.networkIn = storedFloat(nIn / weight);
        s.networkOut = storedFloat(nOut / weight);
        s.diskRead = storedFloat(dR / weight);
        s.diskWrite = storedFloat(dW / weight);
        if (wattsWeight > 0) s.batteryWatts = storedFloat(watts / wattsWeight);
        return s;
    }
};

double bucketKey(Date date, double interval)
{
    return std::floor(date.timeIntervalSince1970() / interval);
}

// Rolls records up into buckets of `interval` seconds counted from 1970:
// a lone record at least that long is kept, every other run of records that
// share a bucket becomes `combine(first, last, middleOfBucket)`.
template <class Record, class Combine>
std::vector<Record> rollUp(const std::vector<Record>& records, double interval, Combine combine)
{
    if (!(interval > 0) || records.empty()) return records;
    std::vector<Record> out;
    size_t first = 0;
    while (first < records.size()) {
        const double key = bucketKey(records[first].date, interval);
        size_t last = first + 1;
        while (last < records.size() && bucketKey(records[last].date, interval) == key) ++last;
        if (last - first == 1 && records[first].span >= storedFloat(interval))
            out.push_back(records[first]);
        else
            out.push_back(combine(first, last, Date::fromTimeIntervalSince1970(key * interval + interval / 2)));
        first = last;
    }
    return out;
}

}  // namespace

std::vector<TimelineSample> TimelineDownsampler::series(const std::vector<TimelineSample>& samples, Date from, Date to,
                                                        int buckets)
{
    if (buckets < 1 || !(to > from)) return {};
    const double width = (to - from) / buckets;
    std::vector<std::optional<Acc>> slots(static_cast<size_t>(buckets));
    for (size_t i = TimelineSample::firstIndex(samples, from); i < samples.size() && samples[i].date < to; ++i) {
        const int64_t index = std::clamp<int64_t>(Numeric::saturatingInt64((samples[i].date - from) / width), 0,
                                                  buckets - 1);
        auto& slot = slots[static_cast<size_t>(index)];
        if (!slot) slot.emplace();
        slot->add(samples[i]);
    }
    std::vector<TimelineSample> out;
    for (size_t i = 0; i < slots.size(); ++i) {
        if (!slots[i] || !(slots[i]->weight > 0)) continue;
        out.push_back(slots[i]->result(from + (static_cast<double>(i) + 0.5) * width, width));
    }
    return out;
}

std::vector<TimelineSample> TimelineDownsampler::downsample(const std::vector<TimelineSample>& samples,
                                                            double interval)
{
    return rollUp(samples, interval, [&](size_t first, size_t last, Date middle) {
        Acc acc;
        for (size_t i = first; i < last; ++i) acc.add(samples[i]);
        return acc.result(middle, interval);
    });
}

std::vector<TimelineOffenderSnapshot> TimelineDownsampler::downsampleOffenders(
    const std::vector<TimelineOffenderSnapshot>& snapshots, size_t limit, double interval)
{
    return rollUp(snapshots, interval, [&](size_t first, size_t last, Date middle) {
        OffenderAccumulator acc;
        for (size_t i = first; i < last; ++i) {
            std::vector<OffenderInput> inputs;
            inputs.reserve(snapshots[i].offenders.size());
            for (const TimelineOffender& o : snapshots[i].offenders)
                inputs.push_back({o.name, o.cpuPercent, o.memoryBytes, o.diskReadRate, o.diskWriteRate,
                                  o.networkInRate, o.networkOutRate});
            acc.add(inputs, snapshots[i].span);
        }
        return TimelineOffenderSnapshot{middle, storedFloat(interval), acc.drain(limit / 3 + 1, limit)};
    });
}

}  // namespace zentrol
