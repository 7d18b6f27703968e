#include "core/common/JsonText.h"

#include <cmath>

#include "core/common/Numeric.h"

namespace zentrol {

std::optional<nlohmann::json> JsonText::parse(std::string_view text)
{
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

bool JsonText::hasOnlyFiniteNumbers(const nlohmann::json& value)
{
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value)
            if (!hasOnlyFiniteNumbers(element)) return false;
    }
    return true;
}

std::optional<std::string> JsonText::dump(const nlohmann::json& value)
{
    if (!hasOnlyFiniteNumbers(value)) return std::nullopt;
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const nlohmann::json* JsonText::member(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

std::optional<int64_t> JsonText::integer(const nlohmann::json& value)
{
    if (value.is_number_unsigned()) {
        const auto v = value.get<uint64_t>();
        if (v > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<int64_t>(v);
    }
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_float()) {
        const double v = value.get<double>();
        if (std::trunc(v) != v) return std::nullopt;
        return Numeric::exactInt64(v);
    }
    return std::nullopt;
}

}  // namespace zentrol
