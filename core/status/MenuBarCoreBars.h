#pragma once

#include <vector>

#include "core/system/CPUDetail.h"

namespace zentrol {

// Many cores folded into a few bars for the per-core menu-bar style.
struct MenuBarCoreBars {
    struct Bar {
        double usage = 0;  // 0–1
        bool isEfficiency = false;
        friend bool operator==(const Bar&, const Bar&) = default;
    };

    // One bar per core while they fit; beyond `maxBars`, runs of
    // ceil(count / maxBars) cores of one kind share a bar, so a bar never
    // mixes performance and efficiency cores (and the result may then hold
    // more than `maxBars` bars). A core past the end of `kinds` has no kind.
    static std::vector<Bar> bars(const std::vector<double>& usages, const std::vector<CoreKind>& kinds, long maxBars);
};

}  // namespace zentrol
