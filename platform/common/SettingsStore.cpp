#include "zentrol/platform/SettingsStore.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "core/common/AtomicFile.h"

namespace zentrol {
namespace {

std::optional<double> parseNumber(const std::string& text)
{
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return std::nullopt;
    return value;
}

bool stringIsTrue(const std::string& text)
{
    if (text == "YES" || text == "yes" || text == "Y" || text == "y" || text == "true" || text == "TRUE" || text == "True")
        return true;
    const auto number = parseNumber(text);
    return number && *number != 0;
}

int64_t saturatingInteger(double value)
{
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

}  // namespace

bool SettingsStore::boolValue(std::string_view key) const
{
    const auto value = object(key);
    if (!value) return false;
    if (auto b = value->asBool()) return *b;
    if (auto i = value->asInteger()) return *i != 0;
    if (auto r = value->asReal()) return *r != 0;
    if (const std::string* s = value->asString()) return stringIsTrue(*s);
    return false;
}

int64_t SettingsStore::integerValue(std::string_view key) const
{
    const auto value = object(key);
    if (!value) return 0;
    if (auto i = value->asInteger()) return *i;
    if (auto r = value->asReal()) return saturatingInteger(*r);
    if (auto b = value->asBool()) return *b ? 1 : 0;
    if (const std::string* s = value->asString()) {
        if (stringIsTrue(*s) && !parseNumber(*s)) return 1;
        return saturatingInteger(parseNumber(*s).value_or(0));
    }
    return 0;
}

double SettingsStore::doubleValue(std::string_view key) const
{
    const auto value = object(key);
    if (!value) return 0;
    if (auto r = value->asReal()) return *r;
    if (auto i = value->asInteger()) return static_cast<double>(*i);
    if (auto b = value->asBool()) return *b ? 1 : 0;
    if (const std::string* s = value->asString()) return parseNumber(*s).value_or(0);
    return 0;
}

std::optional<std::string> SettingsStore::stringValue(std::string_view key) const
{
    const auto value = object(key);
    if (!value) return std::nullopt;
    if (const std::string* s = value->asString()) return *s;
    if (auto i = value->asInteger()) return std::to_string(*i);
    if (auto r = value->asReal()) return fmt::format("{}", *r);
    return std::nullopt;
}

std::optional<std::string> SettingsStore::keepValueAside(std::string_view key)
{
    const auto value = object(key);
    if (!value) return std::nullopt;
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const std::string aside = AtomicFile::asideName(std::string(key), attempt);
        const auto earlier = object(aside);
        if (earlier && *earlier == *value) return aside;
        if (earlier) continue;
        if (!set(aside, *value)) return std::nullopt;
        return aside;
    }
    return std::nullopt;
}

std::optional<std::string> SettingsStore::dataValue(std::string_view key) const
{
    const auto value = object(key);
    if (!value) return std::nullopt;
    if (const std::string* d = value->asData()) return *d;
    return std::nullopt;
}

std::optional<bool> SettingsStore::exactBool(std::string_view key) const
{
    const auto value = object(key);
    if (!value) return std::nullopt;
    if (auto b = value->asBool()) return b;
    // Launch arguments arrive as text.
    if (const std::string* s = value->asString()) {
        if (*s == "YES" || *s == "true" || *s == "1") return true;
        if (*s == "NO" || *s == "false" || *s == "0") return false;
    }
    return std::nullopt;
}

std::optional<int64_t> SettingsStore::exactInteger(std::string_view key) const
{
    const auto value = object(key);
    if (!value) return std::nullopt;
    return value->asInteger();
}

std::optional<double> SettingsStore::exactNumber(std::string_view key) const
{
    const auto value = object(key);
    if (!value) return std::nullopt;
    if (auto r = value->asReal()) return r;
    if (auto i = value->asInteger()) return static_cast<double>(*i);
    if (const std::string* s = value->asString()) return parseNumber(*s);
    return std::nullopt;
}

}  // namespace zentrol
