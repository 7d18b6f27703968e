#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json_fwd.hpp>

#include "core/common/Date.h"
#include "core/common/EnumRaw.h"

namespace zentrol {

// A process as the traffic ledger knows it.
struct TrafficProcessKey {
    int32_t pid = 0;
    std::string name;

    friend bool operator==(const TrafficProcessKey&, const TrafficProcessKey&) = default;
};

void to_json(nlohmann::json& j, const TrafficProcessKey& k);
void from_json(const nlohmann::json& j, TrafficProcessKey& k);

// The windows the network section totals traffic over.
enum class TrafficRange { fiveMinutes, hour, sinceStart };

constexpr std::string_view rawValue(TrafficRange r)
{
    switch (r) {
    case TrafficRange::fiveMinutes: return "fiveMinutes";
    case TrafficRange::hour: return "hour";
    case TrafficRange::sinceStart: return "sinceStart";
    }
    return "sinceStart";
}

template <>
struct EnumCases<TrafficRange> {
    static constexpr std::array all{TrafficRange::fiveMinutes, TrafficRange::hour, TrafficRange::sinceStart};
};

std::string_view title(TrafficRange r);
// The window in seconds; none for since launch.
std::optional<double> seconds(TrafficRange r);

// Bytes per process and remote address: totals since start, and per-minute
// buckets covering the last hour. All sums wrap modulo 2^64.
class TrafficLedger {
public:
    static constexpr double bucketSeconds = 60.0;
    static constexpr double horizonSeconds = 3600.0;

    struct Key {
        TrafficProcessKey process;
        std::string remote;  // without port or zone; "" for no particular remote
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Bytes {
        uint64_t bytesIn = 0;
        uint64_t bytesOut = 0;
        uint64_t total() const { return bytesIn + bytesOut; }
        friend bool operator==(const Bytes&, const Bytes&) = default;
    };
    using Totals = std::unordered_map<Key, Bytes, KeyHash>;

    explicit TrafficLedger(int64_t maxKeys) : maxKeys_(maxKeys) {}

    // Nothing for two zero counts. A new key beyond `maxKeys` goes to its
    // process's catch-all key (empty remote); nothing is ever evicted.
    void add(const Key& key, uint64_t bytesIn, uint64_t bytesOut, Date date);
    // With no window, everything since start; otherwise the whole buckets of
    // the last ceil(min(window, 1 h) / 60 s) minutes up to `now`.
    Totals totals(std::optional<double> windowSeconds, Date now) const;
    void reset();

    int64_t maxKeys() const { return maxKeys_; }
    const Totals& sinceStart() const { return sinceStart_; }
    const std::map<int64_t, Totals>& buckets() const { return buckets_; }

    // floor(seconds since 1970 / 60).
    static int64_t minuteIndex(Date date);

private:
    int64_t maxKeys_;
    Totals sinceStart_;
    std::map<int64_t, Totals> buckets_;
};

}  // namespace zentrol
