#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/common/Date.h"
#include "core/common/Expected.h"

namespace zentrol {

// The moments of one exchange.
struct FlowTimings {
    Date start;
    std::optional<Date> upstreamConnected;
    std::optional<Date> requestSent;
    std::optional<Date> firstResponseByte;
    std::optional<Date> end;
    bool reusedConnection = false;  // no connect phase: the server connection was kept from before

    FlowTimings() = default;
    explicit FlowTimings(Date start) : start(start) {}

    std::optional<double> duration() const;
    // ("Connect" | "Send" | "Wait" | "Receive", seconds) in order; a missing
    // moment is skipped and the next phase measured from the last one set.
    std::vector<std::pair<std::string, double>> phases() const;

    // Dates are written as seconds since 2001-01-01; the four optional ones
    // only when set. "start" and "reusedConnection" are required.
    nlohmann::json toJSON() const;
    static Expected<FlowTimings, std::string> fromJSON(const nlohmann::json& json);

    friend bool operator==(const FlowTimings&, const FlowTimings&) = default;
};

}  // namespace zentrol
