#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "core/common/UUID.h"

namespace zentrol {

// The optional hardware readings that something on screen, in the menu bar
// or in the alert rules needs.
struct SamplerDemand {
    int64_t rawValue = 0;

    static constexpr SamplerDemand sensors() { return {1}; }
    static constexpr SamplerDemand cpuDetail() { return {2}; }
    static constexpr SamplerDemand allVolumes() { return {4}; }  // every volume, not only the startup volume
    static constexpr SamplerDemand battery() { return {8}; }

    constexpr bool contains(SamplerDemand other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr SamplerDemand unionWith(SamplerDemand other) const { return {rawValue | other.rawValue}; }
    constexpr SamplerDemand subtracting(SamplerDemand other) const { return {rawValue & ~other.rawValue}; }

    friend constexpr bool operator==(SamplerDemand, SamplerDemand) = default;
};

// The register of those needs: each holder keeps its demand under a token of
// its own; the sampling engine reads the union once per tick. Written from
// the GUI thread, read from the engine's; the lock covers only the map.
class SamplerDemandBoard {
public:
    static SamplerDemandBoard& shared();

    // Stores a non-empty demand under the token; an empty or absent one
    // removes the token's entry.
    void set(std::optional<SamplerDemand> demand, const UUID& token);
    SamplerDemand unionOfAll() const;

private:
    mutable std::mutex mutex_;
    std::map<UUID, SamplerDemand> demands_;
};

}  // namespace zentrol
