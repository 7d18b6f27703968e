#include "services/SamplerDemandBoard.h"

namespace zentrol {

SamplerDemandBoard& SamplerDemandBoard::shared()
{
    static SamplerDemandBoard board;
    return board;
}

void SamplerDemandBoard::set(std::optional<SamplerDemand> demand, const UUID& token)
{
    const std::lock_guard lock(mutex_);
    if (demand && !demand->isEmpty())
        demands_[token] = *demand;
    else
        demands_.erase(token);
}

SamplerDemand SamplerDemandBoard::unionOfAll() const
{
    const std::lock_guard lock(mutex_);
    SamplerDemand all;
    for (const auto& [token, demand] : demands_) all = all.unionWith(demand);
    return all;
}

}  // namespace zentrol
