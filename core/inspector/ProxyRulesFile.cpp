#include "core/inspector/ProxyRulesFile.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "core/common/Numeric.h"

namespace zentrol {
namespace {

using json = nlohmann::json;

// Thrown inside this file only; `read` turns it into an error value.
struct Refusal {
    ProxyRulesFile::Error error;
};

[[noreturn]] void refuse(ProxyRulesFile::Failure failure, std::string_view key)
{
    throw Refusal{{failure, std::string(key)}};
}

const json& required(const json& object, std::string_view key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) refuse(ProxyRulesFile::Failure::missingKey, key);
    return *it;
}

const json* optional(const json& object, std::string_view key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string stringValue(const json& value, std::string_view key)
{
    if (!value.is_string()) refuse(ProxyRulesFile::Failure::wrongType, key);
    return value.get<std::string>();
}

bool boolValue(const json& value, std::string_view key)
{
    if (!value.is_boolean()) refuse(ProxyRulesFile::Failure::wrongType, key);
    return value.get<bool>();
}

// Integers may come as whole floating-point numbers (404.0).
int64_t integerValue(const json& value, std::string_view key)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            refuse(ProxyRulesFile::Failure::wrongType, key);
        return value.get<int64_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (const auto exact = Numeric::exactInt64(d); exact && std::floor(d) == d) return *exact;
    }
    refuse(ProxyRulesFile::Failure::wrongType, key);
}

const json& arrayValue(const json& object, std::string_view key)
{
    const json& value = required(object, key);
    if (!value.is_array()) refuse(ProxyRulesFile::Failure::wrongType, key);
    return value;
}

std::string patternText(const json& object, std::string_view key)
{
    const json& value = required(object, key);
    if (!value.is_object()) refuse(ProxyRulesFile::Failure::wrongType, key);
    return stringValue(required(value, "pattern"), "pattern");
}

UUID idValue(const json& object)
{
    const auto id = UUID::parse(stringValue(required(object, "id"), "id"));
    if (!id) refuse(ProxyRulesFile::Failure::badID, "id");
    return *id;
}

std::optional<std::string> optionalString(const json& object, std::string_view key)
{
    const json* value = optional(object, key);
    return value ? std::optional(stringValue(*value, key)) : std::nullopt;
}

const json& entryObject(const json& value, std::string_view list)
{
    if (!value.is_object()) refuse(ProxyRulesFile::Failure::wrongType, list);
    return value;
}

ProxyRuleSet decode(const json& root)
{
    if (!root.is_object()) refuse(ProxyRulesFile::Failure::wrongType, "");
    ProxyRuleSet rules;
    for (const auto& item : arrayValue(root, "sslProxying")) {
        const json& e = entryObject(item, "sslProxying");
        SSLProxyingEntry entry;
        entry.id = idValue(e);
        entry.host.pattern = patternText(e, "host");  // stored text, read back unchanged
        entry.enabled = boolValue(required(e, "enabled"), "enabled");
        rules.sslProxying.push_back(std::move(entry));
    }
    const std::string mode = stringValue(required(root, "accessMode"), "accessMode");
    const auto accessMode = fromRawValue<AccessListMode>(mode);
    if (!accessMode) refuse(ProxyRulesFile::Failure::badAccessMode, mode);
    rules.accessMode = *accessMode;
    for (const auto* key : {"blockList", "allowList"}) {
        auto& list = std::string_view(key) == "blockList" ? rules.blockList : rules.allowList;
        for (const auto& item : arrayValue(root, key)) {
            URLPattern pattern;
            pattern.pattern = stringValue(required(entryObject(item, key), "pattern"), "pattern");
            list.push_back(std::move(pattern));
        }
    }
    for (const auto& item : arrayValue(root, "mapLocal")) {
        const json& e = entryObject(item, "mapLocal");
        MapLocalRule rule;
        rule.id = idValue(e);
        rule.enabled = boolValue(required(e, "enabled"), "enabled");
        rule.url.pattern = patternText(e, "url");
        rule.filePath = stringValue(required(e, "filePath"), "filePath");
        rule.status = integerValue(required(e, "status"), "status");
        rule.contentType = optionalString(e, "contentType");
        // Files from before the key existed read as "this Mac only": serving
        // local files to the network must be asked for.
        const json* allowLAN = optional(e, "allowLAN");
        rule.allowLAN = allowLAN && boolValue(*allowLAN, "allowLAN");
        rules.mapLocal.push_back(std::move(rule));
    }
    for (const auto& item : arrayValue(root, "mapRemote")) {
        const json& e = entryObject(item, "mapRemote");
        MapRemoteRule rule;
        rule.id = idValue(e);
        rule.enabled = boolValue(required(e, "enabled"), "enabled");
        rule.from.pattern = patternText(e, "from");
        rule.toScheme = optionalString(e, "toScheme");
        rule.toHost = optionalString(e, "toHost");
        if (const json* port = optional(e, "toPort")) rule.toPort = integerValue(*port, "toPort");
        rule.toPath = optionalString(e, "toPath");
        rules.mapRemote.push_back(std::move(rule));
    }
    for (const auto& item : arrayValue(root, "breakpoints")) {
        const json& e = entryObject(item, "breakpoints");
        BreakpointRule rule;
        rule.id = idValue(e);
        rule.enabled = boolValue(required(e, "enabled"), "enabled");
        rule.url.pattern = patternText(e, "url");
        rule.method = optionalString(e, "method");
        rule.onRequest = boolValue(required(e, "onRequest"), "onRequest");
        rule.onResponse = boolValue(required(e, "onResponse"), "onResponse");
        rules.breakpoints.push_back(std::move(rule));
    }
    rules.breakpointsEnabled = boolValue(required(root, "breakpointsEnabled"), "breakpointsEnabled");
    rules.mapLocalEnabled = boolValue(required(root, "mapLocalEnabled"), "mapLocalEnabled");
    rules.mapRemoteEnabled = boolValue(required(root, "mapRemoteEnabled"), "mapRemoteEnabled");
    return rules;
}

json patternObject(const std::string& text) { return {{"pattern", text}}; }

}  // namespace

std::string ProxyRulesFile::Error::message() const
{
    switch (failure) {
    case Failure::notJSON: return "The rules file isn’t valid JSON.";
    case Failure::missingKey: return "The rules file lacks the key “" + key + "”.";
    case Failure::wrongType: return "The rules file holds a value of the wrong type at “" + key + "”.";
    case Failure::badID: return "The rules file holds an identifier that isn’t a UUID.";
    case Failure::badAccessMode: return "The rules file names an unknown access mode, “" + key + "”.";
    }
    return "The rules file couldn’t be read.";
}

Expected<ProxyRuleSet, ProxyRulesFile::Error> ProxyRulesFile::read(std::string_view text)
{
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) return Unexpected{Error{Failure::notJSON, ""}};
    try {
        return decode(root);
    } catch (const Refusal& refusal) {
        return Unexpected{refusal.error};
    }
}

std::string ProxyRulesFile::write(const ProxyRuleSet& rules)
{
    json root = json::object();
    json& ssl = root["sslProxying"] = json::array();
    for (const auto& e : rules.sslProxying)
        ssl.push_back({{"id", e.id.string()}, {"host", patternObject(e.host.pattern)}, {"enabled", e.enabled}});
    root["accessMode"] = std::string(rawValue(rules.accessMode));
    json& block = root["blockList"] = json::array();
    for (const auto& p : rules.blockList) block.push_back(patternObject(p.pattern));
    json& allow = root["allowList"] = json::array();
    for (const auto& p : rules.allowList) allow.push_back(patternObject(p.pattern));
    json& local = root["mapLocal"] = json::array();
    for (const auto& r : rules.mapLocal) {
        json e = {{"id", r.id.string()},         {"enabled", r.enabled}, {"url", patternObject(r.url.pattern)},
                  {"filePath", r.filePath},      {"status", r.status},   {"allowLAN", r.allowLAN}};
        if (r.contentType) e["contentType"] = *r.contentType;
        local.push_back(std::move(e));
    }
    json& remote = root["mapRemote"] = json::array();
    for (const auto& r : rules.mapRemote) {
        json e = {{"id", r.id.string()}, {"enabled", r.enabled}, {"from", patternObject(r.from.pattern)}};
        if (r.toScheme) e["toScheme"] = *r.toScheme;
        if (r.toHost) e["toHost"] = *r.toHost;
        if (r.toPort) e["toPort"] = *r.toPort;
        if (r.toPath) e["toPath"] = *r.toPath;
        remote.push_back(std::move(e));
    }
    json& breakpoints = root["breakpoints"] = json::array();
    for (const auto& r : rules.breakpoints) {
        json e = {{"id", r.id.string()},
                  {"enabled", r.enabled},
                  {"url", patternObject(r.url.pattern)},
                  {"onRequest", r.onRequest},
                  {"onResponse", r.onResponse}};
        if (r.method) e["method"] = *r.method;
        breakpoints.push_back(std::move(e));
    }
    root["breakpointsEnabled"] = rules.breakpointsEnabled;
    root["mapLocalEnabled"] = rules.mapLocalEnabled;
    root["mapRemoteEnabled"] = rules.mapRemoteEnabled;
    return root.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace zentrol
