#include "core/common/PlistValue.h"

#include <plist/plist.h>

#include <cmath>
#include <limits>
#include <memory>

namespace zentrol {
namespace {

struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

std::optional<PlistValue> fromNode(plist_t node, int depth)
{
    // Deeply nested input is refused rather than walked by recursion forever.
    if (!node || depth > 256) return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t v = 0;
        plist_get_bool_val(node, &v);
        return PlistValue::boolean(v != 0);
    }
    case PLIST_UINT: {
        uint64_t v = 0;
        plist_get_uint_val(node, &v);
        // Stored as two's complement: negative integers come back as such.
        return PlistValue::integer(static_cast<int64_t>(v));
    }
    case PLIST_REAL: {
        double v = 0;
        plist_get_real_val(node, &v);
        return PlistValue::real(v);
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        uint64_t length = 0;
        const char* p = plist_get_string_ptr(node, &length);
        return PlistValue::string(p ? std::string(p, length) : std::string());
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* p = plist_get_data_ptr(node, &length);
        return PlistValue::data(p ? std::string(p, length) : std::string());
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Negative instants come back truncated toward zero with a positive fraction.
        const double fraction = static_cast<double>(usec < 0 ? -usec : usec) / 1e6;
        const double seconds = sec < 0 ? sec - fraction : sec + fraction;
        return PlistValue::date(Date::fromTimeIntervalSinceReferenceDate(seconds));
    }
    case PLIST_ARRAY: {
        PlistValue::Array items;
        const uint32_t count = plist_array_get_size(node);
        items.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            auto item = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!item) return std::nullopt;
            items.push_back(std::move(*item));
        }
        return PlistValue::array(std::move(items));
    }
    case PLIST_DICT: {
        PlistValue::Dictionary entries;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        while (true) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!value) {
                std::free(key);
                break;
            }
            auto item = fromNode(value, depth + 1);
            if (!item) {
                std::free(key);
                std::free(it);
                return std::nullopt;
            }
            entries.insert_or_assign(key ? std::string(key) : std::string(), std::move(*item));
            std::free(key);
        }
        std::free(it);
        return PlistValue::dictionary(std::move(entries));
    }
    case PLIST_UID: {
        uint64_t v = 0;
        plist_get_uid_val(node, &v);
        return PlistValue::integer(static_cast<int64_t>(v));
    }
    default:
        return std::nullopt;
    }
}

plist_t toNode(const PlistValue& value)
{
    switch (value.type()) {
    case PlistValue::Type::boolean:
        return plist_new_bool(*value.asBool() ? 1 : 0);
    case PlistValue::Type::integer:
        return plist_new_uint(static_cast<uint64_t>(*value.asInteger()));
    case PlistValue::Type::real:
        return plist_new_real(*value.asReal());
    case PlistValue::Type::string:
        return plist_new_string(value.asString()->c_str());
    case PlistValue::Type::data: {
        const std::string& bytes = *value.asData();
        return plist_new_data(bytes.data(), bytes.size());
    }
    case PlistValue::Type::date: {
        double seconds = value.asDate()->timeIntervalSinceReferenceDate();
        if (!std::isfinite(seconds)) seconds = 0;
        seconds = std::fmax(std::fmin(seconds, 2147483647.0), -2147483648.0);
        // Split so that sec + usec/1e6 is the instant with a non-negative fraction.
        const double whole = std::floor(seconds);
        auto usec = static_cast<int32_t>(std::llround((seconds - whole) * 1e6));
        auto sec = static_cast<int32_t>(whole);
        if (usec >= 1'000'000) {
            usec -= 1'000'000;
            sec += 1;
        }
        if (sec < 0 && usec != 0) {
            // The library stores sec + usec/1e6 and reads back truncated toward
            // zero; hand it a negative fraction so the stored real is exact.
            sec += 1;
            usec -= 1'000'000;
        }
        return plist_new_date(sec, usec);
    }
    case PlistValue::Type::array: {
        plist_t node = plist_new_array();
        for (const auto& item : *value.asArray()) plist_array_append_item(node, toNode(item));
        return node;
    }
    case PlistValue::Type::dictionary: {
        plist_t node = plist_new_dict();
        for (const auto& [key, item] : *value.asDictionary()) plist_dict_set_item(node, key.c_str(), toNode(item));
        return node;
    }
    }
    return plist_new_dict();
}

}  // namespace

std::optional<bool> PlistValue::asBool() const
{
    if (const bool* v = std::get_if<bool>(&value_)) return *v;
    return std::nullopt;
}

std::optional<int64_t> PlistValue::asInteger() const
{
    if (const int64_t* v = std::get_if<int64_t>(&value_)) return *v;
    return std::nullopt;
}

std::optional<double> PlistValue::asReal() const
{
    if (const double* v = std::get_if<double>(&value_)) return *v;
    return std::nullopt;
}

const std::string* PlistValue::asString() const { return std::get_if<std::string>(&value_); }

const std::string* PlistValue::asData() const
{
    if (const Data* v = std::get_if<Data>(&value_)) return &v->bytes;
    return nullptr;
}

std::optional<Date> PlistValue::asDate() const
{
    if (const Date* v = std::get_if<Date>(&value_)) return *v;
    return std::nullopt;
}

const PlistValue::Array* PlistValue::asArray() const { return std::get_if<Array>(&value_); }

const PlistValue::Dictionary* PlistValue::asDictionary() const { return std::get_if<Dictionary>(&value_); }

const PlistValue* PlistValue::find(std::string_view key) const
{
    const Dictionary* dict = asDictionary();
    if (!dict) return nullptr;
    const auto it = dict->find(std::string(key));
    return it == dict->end() ? nullptr : &it->second;
}

std::optional<PlistValue> PlistValue::parse(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    plist_t raw = nullptr;
    const auto length = static_cast<uint32_t>(bytes.size());
    if (plist_is_binary(bytes.data(), length))
        plist_from_bin(bytes.data(), length, &raw);
    else
        plist_from_xml(bytes.data(), length, &raw);
    Node node(raw);
    return fromNode(static_cast<plist_t>(node.get()), 0);
}

std::string PlistValue::toBinary() const
{
    Node node(toNode(*this));
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(static_cast<plist_t>(node.get()), &out, &length);
    std::string result = out ? std::string(out, length) : std::string();
    plist_to_bin_free(out);
    return result;
}

std::string PlistValue::toXML() const
{
    Node node(toNode(*this));
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(node.get()), &out, &length);
    std::string result = out ? std::string(out, length) : std::string();
    plist_to_xml_free(out);
    return result;
}

}  // namespace zentrol
