#include "core/network/TrafficLedger.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/common/HashCombine.h"
#include "core/common/Numeric.h"

namespace zentrol {
namespace {

void addBytes(TrafficLedger::Totals& totals, const TrafficLedger::Key& key, uint64_t bytesIn, uint64_t bytesOut)
{
    auto& entry = totals[key];
    entry.bytesIn += bytesIn;
    entry.bytesOut += bytesOut;
}

// a − b for a minute index far from the ends of the range; saturates there.
int64_t minutesBefore(int64_t minute, int64_t count)
{
    return minute < std::numeric_limits<int64_t>::min() + count ? std::numeric_limits<int64_t>::min() : minute - count;
}

}  // namespace

void to_json(nlohmann::json& j, const TrafficProcessKey& k) { j = nlohmann::json{{"pid", k.pid}, {"name", k.name}}; }

void from_json(const nlohmann::json& j, TrafficProcessKey& k)
{
    k.pid = j.at("pid").get<int32_t>();
    k.name = j.at("name").get<std::string>();
}

std::string_view title(TrafficRange r)
{
    switch (r) {
    case TrafficRange::fiveMinutes: return "5 min";
    case TrafficRange::hour: return "1 hour";
    case TrafficRange::sinceStart: return "Since launch";
    }
    return "Since launch";
}

std::optional<double> seconds(TrafficRange r)
{
    switch (r) {
    case TrafficRange::fiveMinutes: return 300.0;
    case TrafficRange::hour: return 3600.0;
    case TrafficRange::sinceStart: return std::nullopt;
    }
    return std::nullopt;
}

size_t TrafficLedger::KeyHash::operator()(const Key& k) const
{
    size_t h = std::hash<int32_t>()(k.process.pid);
    hashCombine(h, k.process.name);
    hashCombine(h, k.remote);
    return h;
}

int64_t TrafficLedger::minuteIndex(Date date)
{
    return Numeric::saturatingInt64(std::floor(date.timeIntervalSince1970() / bucketSeconds));
}

void TrafficLedger::add(const Key& key, uint64_t bytesIn, uint64_t bytesOut, Date date)
{
    if (bytesIn == 0 && bytesOut == 0) return;
    const bool admitted = sinceStart_.contains(key) || static_cast<int64_t>(sinceStart_.size()) < maxKeys_;
    const Key& target = admitted ? key : Key{key.process, {}};
    addBytes(sinceStart_, target, bytesIn, bytesOut);

    const int64_t minute = minuteIndex(date);
    addBytes(buckets_[minute], target, bytesIn, bytesOut);
    if (buckets_.size() >= 63) buckets_.erase(buckets_.begin(), buckets_.upper_bound(minutesBefore(minute, 60)));
}

TrafficLedger::Totals TrafficLedger::totals(std::optional<double> windowSeconds, Date now) const
{
    if (!windowSeconds) return sinceStart_;
    const int64_t current = minuteIndex(now);
    const double window = std::min(*windowSeconds, horizonSeconds);
    const int64_t count = std::max<int64_t>(1, Numeric::saturatingInt64(std::ceil(window / bucketSeconds)));
    Totals out;
    for (auto it = buckets_.upper_bound(minutesBefore(current, count)); it != buckets_.end() && it->first <= current; ++it)
        for (const auto& [key, bytes] : it->second) addBytes(out, key, bytes.bytesIn, bytes.bytesOut);
    return out;
}

void TrafficLedger::reset()
{
    sinceStart_.clear();
    buckets_.clear();
}

}  // namespace zentrol
