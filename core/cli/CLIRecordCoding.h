#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/cli/CLIReportRecords.h"
#include "core/common/Expected.h"
#include "core/common/InternetDateTime.h"

namespace zentrol {

namespace cli_coding {
template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;
template <class T>
inline constexpr bool isVector = false;
template <class T>
inline constexpr bool isVector<std::vector<T>> = true;
}  // namespace cli_coding

// The report records as JSON values and back: a member per field under the
// field's name, an absent optional left out (null reads as absent), dates as
// ISO 8601 text in UTC to the second, enumerations as their raw text, and
// non-finite numbers as the strings "inf", "-inf" and "nan" when read back.
struct CLIRecordCoding {
    // Nothing when a value has no JSON form (a date beyond the year 9999).
    template <class R>
    static std::optional<nlohmann::json> encode(const R& record)
    {
        nlohmann::json object = nlohmann::json::object();
        bool ok = true;
        R::fields(record, [&](const char* key, const auto& member) {
            if (!ok) return;
            if constexpr (cli_coding::isOptional<std::decay_t<decltype(member)>>) {
                if (!member) return;
                auto value = encodeValue(*member);
                if (value) object[key] = std::move(*value);
                else ok = false;
            } else {
                auto value = encodeValue(member);
                if (value) object[key] = std::move(*value);
                else ok = false;
            }
        });
        if (!ok) return std::nullopt;
        return object;
    }

    // The record, or a sentence naming the key that is missing or has the
    // wrong type. Keys the record does not have are ignored.
    template <class R>
    static Expected<R, std::string> decode(const nlohmann::json& object)
    {
        if (!object.is_object()) return Unexpected<std::string>{"The report is not a JSON object."};
        R record{};
        std::optional<std::string> error;
        R::fields(record, [&](const char* key, auto& member) {
            if (error) return;
            const auto found = object.find(key);
            const bool present = found != object.end() && !found->is_null();
            using Member = std::decay_t<decltype(member)>;
            if constexpr (cli_coding::isOptional<Member>) {
                member.reset();
                if (!present) return;
                typename Member::value_type value{};
                if (!decodeValue(*found, value)) error = wrongType(key);
                else member = std::move(value);
            } else {
                if (!present) error = std::string("The key “") + key + "” is missing.";
                else if (!decodeValue(*found, member)) error = wrongType(key);
            }
        });
        if (error) return Unexpected<std::string>{*error};
        return record;
    }

private:
    static std::string wrongType(const char* key) { return std::string("The key “") + key + "” has the wrong type."; }

    template <class T>
    static std::optional<nlohmann::json> encodeValue(const T& value)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return nlohmann::json(value);
        } else if constexpr (std::is_same_v<T, bool>) {
            return nlohmann::json(value);
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            return nlohmann::json(static_cast<int64_t>(value));
        } else if constexpr (std::is_integral_v<T>) {
            return nlohmann::json(static_cast<uint64_t>(value));
        } else if constexpr (std::is_same_v<T, double>) {
            return nlohmann::json(value);
        } else if constexpr (std::is_same_v<T, Date>) {
            auto text = InternetDateTime::utcText(value);
            if (!text) return std::nullopt;
            return nlohmann::json(std::move(*text));
        } else if constexpr (std::is_same_v<T, CLITopMetric>) {
            return nlohmann::json(std::string(rawValue(value)));
        } else if constexpr (cli_coding::isVector<T>) {
            nlohmann::json array = nlohmann::json::array();
            for (const auto& element : value) {
                auto encoded = encodeValue(element);
                if (!encoded) return std::nullopt;
                array.push_back(std::move(*encoded));
            }
            return array;
        } else {
            return encode(value);
        }
    }

    template <class T>
    static bool decodeValue(const nlohmann::json& json, T& out)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            if (!json.is_string()) return false;
            out = json.get<std::string>();
            return true;
        } else if constexpr (std::is_same_v<T, bool>) {
            if (!json.is_boolean()) return false;
            out = json.get<bool>();
            return true;
        } else if constexpr (std::is_integral_v<T>) {
            if (json.is_number_unsigned()) {
                const auto v = json.get<uint64_t>();
                if (v > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
                out = static_cast<T>(v);
                return true;
            }
            if (!json.is_number_integer()) return false;
            const auto v = json.get<int64_t>();
            if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(std::numeric_limits<T>::max())))
                return false;
            out = static_cast<T>(v);
            return true;
        } else if constexpr (std::is_same_v<T, double>) {
            if (json.is_number()) {
                out = json.get<double>();
                return true;
            }
            if (!json.is_string()) return false;
            const auto& text = json.get_ref<const std::string&>();
            if (text == "inf") out = std::numeric_limits<double>::infinity();
            else if (text == "-inf") out = -std::numeric_limits<double>::infinity();
            else if (text == "nan") out = std::numeric_limits<double>::quiet_NaN();
            else return false;
            return true;
        } else if constexpr (std::is_same_v<T, Date>) {
            if (!json.is_string()) return false;
            auto date = InternetDateTime::parse(json.get_ref<const std::string&>(), false);
            if (!date) return false;
            out = *date;
            return true;
        } else if constexpr (std::is_same_v<T, CLITopMetric>) {
            if (!json.is_string()) return false;
            auto metric = fromRawValue<CLITopMetric>(json.get_ref<const std::string&>());
            if (!metric) return false;
            out = *metric;
            return true;
        } else if constexpr (cli_coding::isVector<T>) {
            if (!json.is_array()) return false;
            out.clear();
            for (const auto& element : json) {
                typename T::value_type value{};
                if (!decodeValue(element, value)) return false;
                out.push_back(std::move(value));
            }
            return true;
        } else {
            auto record = decode<T>(json);
            if (!record) return false;
            out = std::move(*record);
            return true;
        }
    }
};

}  // namespace zentrol
