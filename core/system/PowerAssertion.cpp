#include "core/system/PowerAssertion.h"

#include "core/system/SensorValue.h"

namespace zentrol {
namespace {

bool isTrimmed(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<PowerAssertionEffect> powerAssertionEffect(std::string_view type)
{
    for (std::string_view display : {"PreventUserIdleDisplaySleep", "NoDisplaySleepAssertion", "InternalPreventDisplaySleep"})
        if (type == display) return PowerAssertionEffect::preventsDisplaySleep;
    for (std::string_view system :
         {"PreventUserIdleSystemSleep", "NoIdleSleepAssertion", "PreventSystemSleep", "InternalPreventSleep", "SystemIsActive"})
        if (type == system) return PowerAssertionEffect::preventsSystemSleep;
    return std::nullopt;
}

std::optional<PowerAssertion> PowerAssertion::from(int32_t pid, const PlistValue::Dictionary& d)
{
    const std::string* type = SensorValue::string(d, "AssertType");
    if (!type) return std::nullopt;
    const auto effect = powerAssertionEffect(*type);
    if (!effect) return std::nullopt;
    if (SensorValue::integer(d, "AssertLevel") == 0) return std::nullopt;

    PowerAssertion a;
    a.pid = pid;
    a.type = *type;
    a.effect = *effect;
    if (const std::string* name = SensorValue::string(d, "AssertName")) {
        std::string_view r = *name;
        while (!r.empty() && isTrimmed(r.front())) r.remove_prefix(1);
        while (!r.empty() && isTrimmed(r.back())) r.remove_suffix(1);
        a.reason = std::string(r);
    }
    if (const auto it = d.find("AssertStartWhen"); it != d.end()) a.since = it->second.asDate();
    return a;
}

std::vector<PowerAssertion> PowerAssertion::parse(const std::map<int32_t, std::vector<PlistValue::Dictionary>>& table)
{
    std::vector<PowerAssertion> out;
    for (const auto& [pid, dictionaries] : table)
        for (const auto& d : dictionaries)
            if (auto a = from(pid, d)) out.push_back(std::move(*a));
    return out;
}

}  // namespace zentrol
