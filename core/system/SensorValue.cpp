#include "core/system/SensorValue.h"

#include <cmath>

namespace zentrol {
namespace {

const PlistValue* member(const PlistValue::Dictionary& d, const char* key)
{
    const auto it = d.find(key);
    return it == d.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<int64_t> SensorValue::integer(const PlistValue* value)
{
    if (!value) return std::nullopt;
    if (auto i = value->asInteger()) return i;
    if (auto r = value->asReal(); r && std::isfinite(*r) && std::fabs(*r) < 9.2e18) return static_cast<int64_t>(*r);
    return std::nullopt;
}

std::optional<double> SensorValue::real(const PlistValue* value)
{
    if (!value) return std::nullopt;
    if (auto r = value->asReal()) return r;
    if (auto i = value->asInteger()) return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<bool> SensorValue::boolean(const PlistValue* value)
{
    if (!value) return std::nullopt;
    if (auto b = value->asBool()) return b;
    if (auto i = value->asInteger()) return *i != 0;
    if (auto r = value->asReal(); r && !std::isnan(*r)) return *r != 0;
    return std::nullopt;
}

std::optional<int64_t> SensorValue::integer(const PlistValue::Dictionary& d, const char* key) { return integer(member(d, key)); }
std::optional<double> SensorValue::real(const PlistValue::Dictionary& d, const char* key) { return real(member(d, key)); }
std::optional<bool> SensorValue::boolean(const PlistValue::Dictionary& d, const char* key) { return boolean(member(d, key)); }

const std::string* SensorValue::string(const PlistValue::Dictionary& d, const char* key)
{
    const PlistValue* v = member(d, key);
    return v ? v->asString() : nullptr;
}

}  // namespace zentrol
