#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"

namespace zentrol {

// What the proxy did with a flow.
enum class FlowTag { decrypted, tunnel, blocked, mapLocal, mapRemote, breakpoint, edited, repeated, local };

constexpr std::string_view rawValue(FlowTag tag)
{
    switch (tag) {
    case FlowTag::decrypted: return "decrypted";
    case FlowTag::tunnel: return "tunnel";
    case FlowTag::blocked: return "blocked";
    case FlowTag::mapLocal: return "mapLocal";
    case FlowTag::mapRemote: return "mapRemote";
    case FlowTag::breakpoint: return "breakpoint";
    case FlowTag::edited: return "edited";
    case FlowTag::repeated: return "repeated";
    case FlowTag::local: return "local";
    }
    return "local";
}

template <>
struct EnumCases<FlowTag> {
    static constexpr std::array all{FlowTag::decrypted,  FlowTag::tunnel, FlowTag::blocked,
                                    FlowTag::mapLocal,   FlowTag::mapRemote, FlowTag::breakpoint,
                                    FlowTag::edited,     FlowTag::repeated, FlowTag::local};
};

// A set of tags: no order, no duplicates; a bit each, so flows copy it freely.
class FlowTags {
public:
    FlowTags() = default;
    FlowTags(std::initializer_list<FlowTag> tags)
    {
        for (FlowTag t : tags) insert(t);
    }

    void insert(FlowTag tag) { bits_ = static_cast<uint16_t>(bits_ | bit(tag)); }
    void erase(FlowTag tag) { bits_ = static_cast<uint16_t>(bits_ & ~bit(tag)); }
    bool contains(FlowTag tag) const { return (bits_ & bit(tag)) != 0; }
    bool empty() const { return bits_ == 0; }
    // The tags in declaration order.
    std::vector<FlowTag> list() const
    {
        std::vector<FlowTag> out;
        for (FlowTag t : EnumCases<FlowTag>::all)
            if (contains(t)) out.push_back(t);
        return out;
    }

    friend bool operator==(const FlowTags&, const FlowTags&) = default;

private:
    static uint16_t bit(FlowTag tag) { return static_cast<uint16_t>(1u << static_cast<unsigned>(tag)); }
    uint16_t bits_ = 0;
};

}  // namespace zentrol
