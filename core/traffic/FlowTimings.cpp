#include "core/traffic/FlowTimings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace zentrol {

std::optional<double> FlowTimings::duration() const
{
    if (!end) return std::nullopt;
    return *end - start;
}

std::vector<std::pair<std::string, double>> FlowTimings::phases() const
{
    std::vector<std::pair<std::string, double>> out;
    Date cursor = start;
    const auto append = [&](const char* name, Date moment) {
        const double seconds = moment - cursor;
        out.emplace_back(name, std::isnan(seconds) ? 0.0 : std::max(seconds, 0.0));
        cursor = moment;
    };
    if (upstreamConnected && !reusedConnection) append("Connect", *upstreamConnected);
    if (requestSent) append("Send", *requestSent);
    if (firstResponseByte) append("Wait", *firstResponseByte);
    if (end && firstResponseByte) append("Receive", *end);
    return out;
}

nlohmann::json FlowTimings::toJSON() const
{
    nlohmann::json json = {{"start", start.timeIntervalSinceReferenceDate()}, {"reusedConnection", reusedConnection}};
    const auto put = [&](const char* key, const std::optional<Date>& date) {
        if (date) json[key] = date->timeIntervalSinceReferenceDate();
    };
    put("upstreamConnected", upstreamConnected);
    put("requestSent", requestSent);
    put("firstResponseByte", firstResponseByte);
    put("end", end);
    return json;
}

Expected<FlowTimings, std::string> FlowTimings::fromJSON(const nlohmann::json& json)
{
    if (!json.is_object()) return Unexpected{std::string("Expected an object of flow timings.")};
    const auto start = json.find("start");
    const auto reused = json.find("reusedConnection");
    if (start == json.end() || !start->is_number()) return Unexpected{std::string("No valid \"start\" date.")};
    if (reused == json.end() || !reused->is_boolean())
        return Unexpected{std::string("No valid \"reusedConnection\" flag.")};
    FlowTimings timings(Date::fromTimeIntervalSinceReferenceDate(start->get<double>()));
    timings.reusedConnection = reused->get<bool>();
    for (auto [key, field] : {std::pair{"upstreamConnected", &FlowTimings::upstreamConnected},
                              std::pair{"requestSent", &FlowTimings::requestSent},
                              std::pair{"firstResponseByte", &FlowTimings::firstResponseByte},
                              std::pair{"end", &FlowTimings::end}}) {
        const auto it = json.find(key);
        if (it == json.end() || it->is_null()) continue;
        if (!it->is_number()) return Unexpected{"No valid \"" + std::string(key) + "\" date."};
        timings.*field = Date::fromTimeIntervalSinceReferenceDate(it->get<double>());
    }
    return timings;
}

}  // namespace zentrol
