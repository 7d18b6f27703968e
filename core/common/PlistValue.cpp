#include "core/common/PlistValue.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/common/Utf8.h"

namespace zentrol {
namespace {

// Deeper values are refused (see fromNode).
constexpr int maxDepth = 256;

struct NodeDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

std::optional<PlistValue> fromNode(plist_t node, int depth)
{
    // Deeply nested input is refused rather than walked by recursion forever.
    if (!node || depth > maxDepth) return std::nullopt;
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
        const double fraction = std::fabs(static_cast<double>(usec)) / 1e6;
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

// libplist reads every reference to an object as a copy of its own, so a file
// of a few hundred bytes can name one array a billion times; and it aborts on
// a dictionary key holding U+0000 in UTF-16. A binary list is walked here
// first, as the library would expand it, and refused when it grows past a
// few nodes per byte, nests deeper than fromNode reads, or holds such a key.
// Whatever this walk cannot follow is left to the library to refuse.
bool binaryListIsReadable(std::string_view bytes)
{
    const auto at = [&](uint64_t i) { return static_cast<unsigned char>(bytes[i]); };
    // A big-endian number of `width` bytes at `offset`, when it lies before `end`.
    const auto number = [&](uint64_t offset, uint64_t width, uint64_t end) -> std::optional<uint64_t> {
        if (width == 0 || width > 8 || offset > end || width > end - offset) return std::nullopt;
        uint64_t v = 0;
        for (uint64_t i = 0; i < width; ++i) v = v << 8 | at(offset + i);
        return v;
    };
    constexpr uint64_t trailerSize = 32;
    if (bytes.size() < 8 + trailerSize) return true;
    const uint64_t trailer = bytes.size() - trailerSize;
    const uint64_t offsetSize = at(trailer + 6);
    const uint64_t refSize = at(trailer + 7);
    const uint64_t objects = *number(trailer + 8, 8, bytes.size());
    const uint64_t root = *number(trailer + 16, 8, bytes.size());
    const uint64_t table = *number(trailer + 24, 8, bytes.size());
    if (offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8 || table > trailer ||
        objects > (trailer - table) / offsetSize)
        return true;
    const auto objectOffset = [&](uint64_t index) -> std::optional<uint64_t> {
        if (index >= objects) return std::nullopt;
        const auto offset = number(table + index * offsetSize, offsetSize, trailer);
        if (!offset || *offset >= trailer) return std::nullopt;
        return offset;
    };
    // The length in an object's marker, or in the integer after it; `offset`
    // moves to the object's contents.
    const auto length = [&](uint64_t& offset) -> std::optional<uint64_t> {
        const uint64_t small = at(offset) & 0x0F;
        ++offset;
        if (small != 0x0F) return small;
        if (offset >= trailer || (at(offset) & 0xF0) != 0x10) return std::nullopt;
        const uint64_t width = uint64_t{1} << (at(offset) & 0x0F);
        const auto value = number(offset + 1, width, trailer);
        offset += 1 + width;
        return value;
    };
    const auto isKeyWithZero = [&](uint64_t offset) {
        if ((at(offset) & 0xF0) != 0x60) return false;
        const auto units = length(offset);
        if (!units || *units > (trailer - offset) / 2) return false;
        for (uint64_t i = 0; i < *units; ++i)
            if (at(offset + 2 * i) == 0 && at(offset + 2 * i + 1) == 0) return true;
        return false;
    };

    // The containers being walked, one per level: where their references
    // are, how many, how many of them name keys, and the next one to follow.
    struct Level {
        uint64_t refsAt = 0;
        uint64_t refs = 0;
        uint64_t keys = 0;
        uint64_t next = 0;
    };
    uint64_t budget = 4 * static_cast<uint64_t>(bytes.size()) + 4096;
    std::vector<bool> keyChecked(objects);
    std::vector<Level> levels;
    // Descends into the object when it is an array, set or dictionary;
    // false when it is one too many nodes.
    const auto enter = [&](uint64_t index) {
        auto offset = objectOffset(index);
        if (!offset) return true;
        const unsigned char kind = at(*offset) & 0xF0;
        if (kind != 0xA0 && kind != 0xC0 && kind != 0xD0) return true;
        const auto count = length(*offset);
        if (!count || *count > (trailer - *offset) / refSize) return true;
        const uint64_t refs = kind == 0xD0 ? 2 * *count : *count;
        if (refs > (trailer - *offset) / refSize) return true;
        if (refs > budget) return false;
        budget -= refs;
        levels.push_back({*offset, refs, kind == 0xD0 ? *count : 0, 0});
        return true;
    };
    if (!enter(root)) return false;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.refs) {
            levels.pop_back();
            continue;
        }
        const uint64_t i = level.next++;
        const uint64_t ref = *number(level.refsAt + i * refSize, refSize, trailer);
        if (i < level.keys && ref < objects && !keyChecked[ref]) {
            keyChecked[ref] = true;
            const auto keyOffset = objectOffset(ref);
            if (keyOffset && isKeyWithZero(*keyOffset)) return false;
        }
        // Values below this depth are refused (see fromNode).
        if (levels.size() > static_cast<size_t>(maxDepth)) return false;
        if (!enter(ref)) return false;
    }
    return true;
}

// libplist frees a list by recursion, so arrays nested a few hundred thousand
// deep overflow the stack. Counts the <array> and <dict> elements still open
// (tags inside a comment count too, which can only refuse more) and refuses
// nesting deeper than fromNode reads.
bool xmlNestingIsReadable(std::string_view bytes)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    int open = 0;
    for (size_t i = bytes.find('<'); i != std::string_view::npos; i = bytes.find('<', i + 1)) {
        std::string_view tag = bytes.substr(i + 1);
        const bool closing = tag.starts_with('/');
        if (closing) tag.remove_prefix(1);
        if (tag.starts_with("array")) tag.remove_prefix(5);
        else if (tag.starts_with("dict")) tag.remove_prefix(4);
        else continue;
        size_t next = 0;
        while (next < tag.size() && isSpace(tag[next])) ++next;
        tag.remove_prefix(next);
        if (closing) {
            if (tag.starts_with('>') && open > 0) --open;
        } else if (tag.starts_with('>') && ++open > maxDepth + 1) {
            return false;
        }
    }
    return true;
}

enum class ListFormat { binary, xml };

// What a list can hold and give back: UTF-8 without NUL (the library takes
// C strings) and, in XML, without the characters XML 1.0 forbids. Anything
// else becomes U+FFFD rather than a cut-short or unreadable string.
std::string writable(std::string_view text, ListFormat format)
{
    const auto forbidden = [format](char32_t c) {
        if (c == 0) return true;
        if (format == ListFormat::binary) return false;
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0xFFFE || c == 0xFFFF;
    };
    if (Utf8::isValid(text) && std::none_of(text.begin(), text.end(), [&](char c) {
            return forbidden(static_cast<unsigned char>(c));
        }))
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : Utf8::decode(text)) Utf8::appendCodePoint(out, forbidden(c) ? U'\uFFFD' : c);
    return out;
}

plist_t toNode(const PlistValue& value, ListFormat format)
{
    switch (value.type()) {
    case PlistValue::Type::boolean:
        return plist_new_bool(*value.asBool() ? 1 : 0);
    case PlistValue::Type::integer:
        return plist_new_uint(static_cast<uint64_t>(*value.asInteger()));
    case PlistValue::Type::real:
        return plist_new_real(*value.asReal());
    case PlistValue::Type::string:
        return plist_new_string(writable(*value.asString(), format).c_str());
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
        for (const auto& item : *value.asArray()) plist_array_append_item(node, toNode(item, format));
        return node;
    }
    case PlistValue::Type::dictionary: {
        plist_t node = plist_new_dict();
        for (const auto& [key, item] : *value.asDictionary())
            plist_dict_set_item(node, writable(key, format).c_str(), toNode(item, format));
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
    if (plist_is_binary(bytes.data(), length)) {
        if (!binaryListIsReadable(bytes)) return std::nullopt;
        plist_from_bin(bytes.data(), length, &raw);
    } else {
        if (!xmlNestingIsReadable(bytes)) return std::nullopt;
        plist_from_xml(bytes.data(), length, &raw);
    }
    Node node(raw);
    return fromNode(static_cast<plist_t>(node.get()), 0);
}

std::string PlistValue::toBinary() const
{
    Node node(toNode(*this, ListFormat::binary));
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(static_cast<plist_t>(node.get()), &out, &length);
    std::string result = out ? std::string(out, length) : std::string();
    plist_to_bin_free(out);
    return result;
}

std::string PlistValue::toXML() const
{
    Node node(toNode(*this, ListFormat::xml));
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(node.get()), &out, &length);
    std::string result = out ? std::string(out, length) : std::string();
    plist_to_xml_free(out);
    return result;
}

}  // namespace zentrol
