#include "core/alerts/AppAlertRule.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/alerts/AlertRuleConfig.h"
#include "core/common/JsonText.h"
#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

std::string AppAlertRule::id() const
{
    return UnicodeText::lowercased(app) + "|" + std::string(rawValue(metric));
}

AppAlertRule AppAlertRule::clamped() const
{
    const auto [low, high] = thresholdRange(metric);
    AppAlertRule copy = *this;
    copy.threshold = std::isfinite(threshold) ? std::clamp(threshold, low, high) : low;
    copy.durationSeconds = std::isfinite(durationSeconds)
                               ? std::clamp(durationSeconds, AlertRuleConfig::minimumDuration, AlertRuleConfig::maximumDuration)
                               : defaultDuration;
    return copy;
}

std::string AppAlertRule::valueText(Metric metric, double value)
{
    if (metric == Metric::memory) return ZentrolFormat::bytes(Numeric::saturatingUInt64(value));
    return std::to_string(Numeric::saturatingInt64(Numeric::nearest(value))) + "%";
}

std::string AppAlertRule::summary() const
{
    return std::string(title(metric)) + " above " + valueText(metric, threshold) + " for " +
           ZentrolFormat::duration(durationSeconds);
}

nlohmann::json AppAlertRule::toJSON() const
{
    return {{"app", app},
            {"metric", rawValue(metric)},
            {"threshold", threshold},
            {"durationSeconds", durationSeconds},
            {"isEnabled", isEnabled}};
}

std::optional<AppAlertRule> AppAlertRule::fromJSON(const nlohmann::json& object)
{
    const auto* app = JsonText::member(object, "app");
    const auto* metric = JsonText::member(object, "metric");
    const auto* threshold = JsonText::member(object, "threshold");
    const auto* duration = JsonText::member(object, "durationSeconds");
    const auto* enabled = JsonText::member(object, "isEnabled");
    if (!app || !metric || !threshold || !duration || !enabled) return std::nullopt;
    if (!app->is_string() || !metric->is_string() || !threshold->is_number() || !duration->is_number() ||
        !enabled->is_boolean())
        return std::nullopt;
    const auto m = fromRawValue<Metric>(metric->get_ref<const std::string&>());
    if (!m) return std::nullopt;
    return AppAlertRule{app->get<std::string>(), *m, threshold->get<double>(), duration->get<double>(), enabled->get<bool>()};
}

}  // namespace zentrol
