#include "core/alerts/AlertRuleConfig.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/alerts/AlertValueFormat.h"
#include "core/common/AsciiText.h"
#include "core/common/JsonText.h"
#include "core/common/Numeric.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

std::string whole(double x) { return std::to_string(Numeric::saturatingInt64(Numeric::nearest(x))); }

}  // namespace

AlertRuleConfig AlertRuleConfig::clamped(AlertKind kind, bool isEnabled, double threshold, double durationSeconds)
{
    const AlertKindLimits l = limits(kind);
    const double t = std::isfinite(threshold) ? std::clamp(threshold, l.minimumThreshold, l.maximumThreshold)
                                              : l.defaultThreshold;
    const double d = std::isfinite(durationSeconds) ? std::clamp(durationSeconds, minimumDuration, maximumDuration)
                                                    : l.defaultDuration;
    return {kind, isEnabled, t, d};
}

AlertRuleConfig AlertRuleConfig::withDefaults(AlertKind kind, bool isEnabled, std::optional<double> threshold,
                                              std::optional<double> durationSeconds)
{
    const AlertKindLimits l = limits(kind);
    return {kind, isEnabled, threshold.value_or(l.defaultThreshold), durationSeconds.value_or(l.defaultDuration)};
}

std::string AlertRuleConfig::summary() const
{
    const std::string forText = ZentrolFormat::duration(durationSeconds);
    const auto bytes = [](double v) { return ZentrolFormat::bytes(Numeric::saturatingUInt64(v)); };
    switch (kind) {
    case AlertKind::cpu: {
        const DisplayUnits units = DisplayUnits::current();
        const double shown = units.cpu == CPUScale::perMac ? threshold / static_cast<double>(units.logicalCores) : threshold;
        return "CPU > " + whole(shown) + "% for " + forText;
    }
    case AlertKind::memoryGrowth: return "Memory grows by " + bytes(threshold) + " within " + forText;
    case AlertKind::diskWrite: return "Disk writes > " + ZentrolFormat::byteRate(threshold) + " for " + forText;
    case AlertKind::thermal:
        return "Thermal state " + AsciiText::lowercased(AlertValueFormat::thermal(threshold)) + " or worse for " + forText;
    case AlertKind::memoryPressure:
        return "Memory pressure " + AsciiText::lowercased(AlertValueFormat::pressure(threshold)) + " for " + forText;
    case AlertKind::networkBurst: return "Network > " + ZentrolFormat::byteRate(threshold) + " for " + forText;
    case AlertKind::lowDisk: return "Startup disk below " + AlertValueFormat::gigabytes(threshold) + " free";
    case AlertKind::temperature: return "CPU above " + whole(threshold) + "° for " + forText;
    case AlertKind::appLimit: return "Per-app limits";
    case AlertKind::devIdle: return "Dev server idle for " + whole(threshold) + " h";
    }
    return "";
}

nlohmann::json AlertRuleConfig::toJSON() const
{
    return {{"kind", rawValue(kind)}, {"isEnabled", isEnabled}, {"threshold", threshold}, {"durationSeconds", durationSeconds}};
}

std::optional<AlertRuleConfig> AlertRuleConfig::fromJSON(const nlohmann::json& object)
{
    const auto* kind = JsonText::member(object, "kind");
    const auto* enabled = JsonText::member(object, "isEnabled");
    const auto* threshold = JsonText::member(object, "threshold");
    const auto* duration = JsonText::member(object, "durationSeconds");
    if (!kind || !enabled || !threshold || !duration) return std::nullopt;
    if (!kind->is_string() || !enabled->is_boolean() || !threshold->is_number() || !duration->is_number())
        return std::nullopt;
    const auto k = fromRawValue<AlertKind>(kind->get_ref<const std::string&>());
    if (!k) return std::nullopt;
    return AlertRuleConfig{*k, enabled->get<bool>(), threshold->get<double>(), duration->get<double>()};
}

}  // namespace zentrol
