#include "core/network/docker/DockerParser.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/common/Numeric.h"

#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

using json = nlohmann::json;

const json* member(const json& object, std::string_view key)
{
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::string stringOr(const json& object, std::string_view key, std::string fallback)
{
    const json* v = member(object, key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

// A whole number in 0...65535 read as a double.
std::optional<uint16_t> portNumber(const json* value)
{
    const auto d = DockerParser::doubleValue(value);
    if (!d || *d != std::floor(*d) || !(*d > -1) || !(*d < 65536)) return std::nullopt;
    return static_cast<uint16_t>(*d);
}

}  // namespace

std::optional<double> DockerParser::doubleValue(const json* value)
{
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<uint64_t> DockerParser::uint64Value(const json* value)
{
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<uint64_t>();
    if (value->is_number_integer()) {
        const auto v = value->get<int64_t>();
        return v < 0 ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(v));
    }
    // A real: its integer part, when that fits; 1e20 gives nothing.
    const double d = value->get<double>();
    if (d < 0) return std::nullopt;
    return Numeric::exactUInt64(std::trunc(d));
}

std::optional<std::vector<DockerContainer>> DockerParser::containers(std::string_view body)
{
    const json list = json::parse(body, nullptr, false);
    if (!list.is_array()) return std::nullopt;
    if (!std::all_of(list.begin(), list.end(), [](const json& e) { return e.is_object(); })) return std::nullopt;
    std::vector<DockerContainer> out;
    for (const auto& element : list)
        if (auto c = container(element)) out.push_back(std::move(*c));
    return out;
}

std::optional<DockerContainer> DockerParser::container(const json& o)
{
    const json* id = member(o, "Id");
    if (!id || !id->is_string() || id->get_ref<const std::string&>().empty()) return std::nullopt;

    DockerContainer c;
    c.id = id->get<std::string>();

    const json* names = member(o, "Names");
    if (names && names->is_array() && !names->empty() &&
        std::all_of(names->begin(), names->end(), [](const json& e) { return e.is_string(); }))
        c.name = names->front().get<std::string>();
    else
        c.name = UnicodeText::characterPrefix(c.id, 12);
    if (c.name.starts_with('/')) c.name.erase(0, 1);

    c.image = stringOr(o, "Image", "");
    c.state = fromRawValue<DockerContainerState>(UnicodeText::lowercased(stringOr(o, "State", "")))
                  .value_or(DockerContainerState::unknown);
    c.status = stringOr(o, "Status", "");
    if (const auto created = doubleValue(member(o, "Created")))
        c.created = Date::fromTimeIntervalSince1970(*created);

    const json* ports = member(o, "Ports");
    if (ports && ports->is_array() &&
        std::all_of(ports->begin(), ports->end(), [](const json& e) { return e.is_object(); }))
        for (const auto& p : *ports)
            if (auto parsed = port(p)) c.ports.push_back(std::move(*parsed));

    const json* labels = member(o, "Labels");
    if (labels && labels->is_object() &&
        std::all_of(labels->begin(), labels->end(), [](const json& e) { return e.is_string(); })) {
        const auto label = [&](std::string_view key) -> std::optional<std::string> {
            const json* v = member(*labels, key);
            if (!v || v->get_ref<const std::string&>().empty()) return std::nullopt;
            return v->get<std::string>();
        };
        c.composeProject = label("com.docker.compose.project");
        c.composeService = label("com.docker.compose.service");
    }
    return c;
}

std::optional<DockerPort> DockerParser::port(const json& p)
{
    const auto privatePort = portNumber(member(p, "PrivatePort"));
    if (!privatePort) return std::nullopt;
    DockerPort port;
    port.privatePort = *privatePort;
    port.publicPort = portNumber(member(p, "PublicPort"));
    port.proto = stringOr(p, "Type", "tcp");
    if (const json* ip = member(p, "IP"); ip && ip->is_string()) port.ip = ip->get<std::string>();
    return port;
}

std::optional<DockerParser::CPUCounters> DockerParser::cpuCounters(std::string_view key, const json& s)
{
    const json* block = member(s, key);
    if (!block || !block->is_object()) return std::nullopt;
    const json* usage = member(*block, "cpu_usage");
    if (!usage || !usage->is_object()) return std::nullopt;
    const auto total = uint64Value(member(*usage, "total_usage"));
    if (!total) return std::nullopt;
    const uint64_t system = uint64Value(member(*block, "system_cpu_usage")).value_or(0);
    if (const auto online = uint64Value(member(*block, "online_cpus")); online && *online > 0)
        return CPUCounters{*total, system, *online};
    const json* perCPU = member(*usage, "percpu_usage");
    return CPUCounters{*total, system, perCPU && perCPU->is_array() ? perCPU->size() : 0};
}

std::optional<DockerRawStats> DockerParser::stats(std::string_view body)
{
    const json s = json::parse(body, nullptr, false);
    if (!s.is_object()) return std::nullopt;

    DockerRawStats r;
    if (const auto cpu = cpuCounters("cpu_stats", s)) {
        r.cpuTotal = cpu->total;
        r.systemTotal = cpu->system;
        // A count beyond the signed range is no real machine; keep the largest.
        r.onlineCPUs = static_cast<int64_t>(std::min<uint64_t>(cpu->onlineCPUs, INT64_MAX));
    }
    if (const auto pre = cpuCounters("precpu_stats", s)) {
        r.preCPUTotal = pre->total;
        r.preSystemTotal = pre->system;
    }

    const json* memory = member(s, "memory_stats");
    if (!memory || !memory->is_object()) return r;
    const auto usage = uint64Value(member(*memory, "usage"));
    if (!usage) return r;
    static const json emptyObject = json::object();
    const json* st = member(*memory, "stats");
    if (!st || !st->is_object()) st = &emptyObject;
    auto inactive = uint64Value(member(*st, "inactive_file"));
    if (!inactive) inactive = uint64Value(member(*st, "total_inactive_file"));
    const uint64_t cache = inactive.value_or(0);
    r.memoryUsed = *usage >= cache ? *usage - cache : *usage;
    if (const auto limit = uint64Value(member(*memory, "limit")); limit && *limit != 0) r.memoryLimit = limit;
    return r;
}

}  // namespace zentrol
