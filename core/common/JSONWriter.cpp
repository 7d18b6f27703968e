#include "core/common/JSONWriter.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace zentrol {
namespace {

using nlohmann::json;

class Writer {
public:
    explicit Writer(const JSONWriter::Style& style) : style_(style) {}

    bool value(const json& v, int depth)
    {
        switch (v.type()) {
        case json::value_t::null: out_ += "null"; return true;
        case json::value_t::boolean: out_ += v.get<bool>() ? "true" : "false"; return true;
        case json::value_t::number_integer: out_ += std::to_string(v.get<int64_t>()); return true;
        case json::value_t::number_unsigned: out_ += std::to_string(v.get<uint64_t>()); return true;
        case json::value_t::number_float: return number(v.get<double>());
        case json::value_t::string: string(v.get_ref<const std::string&>()); return true;
        case json::value_t::array: return container(v, depth, '[', ']');
        case json::value_t::object: return container(v, depth, '{', '}');
        case json::value_t::binary:
        case json::value_t::discarded: return false;
        }
        return false;
    }

    std::string take() { return std::move(out_); }

private:
    bool container(const json& v, int depth, char open, char close)
    {
        out_ += open;
        if (v.empty()) {
            out_ += close;
            return true;
        }
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out_ += ',';
            first = false;
            newline(depth + 1);
            if (v.is_object()) {
                string(it.key());
                out_ += style_.pretty ? " : " : ":";
            }
            if (!value(*it, depth + 1)) return false;
        }
        newline(depth);
        out_ += close;
        return true;
    }

    void newline(int depth)
    {
        if (!style_.pretty) return;
        out_ += '\n';
        out_.append(static_cast<size_t>(depth) * 2, ' ');
    }

    bool number(double value)
    {
        if (!std::isfinite(value)) {
            if (!style_.nonFiniteAsStrings) return false;
            out_ += std::isnan(value) ? "\"nan\"" : value > 0 ? "\"inf\"" : "\"-inf\"";
            return true;
        }
        if (value == 0) {
            out_ += std::signbit(value) ? "-0" : "0";
            return true;
        }
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
        if (text.front() == '-') {
            out_ += '-';
            text.remove_prefix(1);
        }
        const size_t e = text.find('e');
        std::string digits(text.substr(0, e));
        if (digits.size() > 1) digits.erase(1, 1);  // the "."
        int exponent = 0;
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);

        if (exponent < -4 || std::fabs(value) > 9007199254740992.0) {  // beyond 2^53 every digit is a guess
            out_ += digits.substr(0, 1);
            if (digits.size() > 1) out_ += "." + digits.substr(1);
            const std::string magnitude = std::to_string(std::abs(exponent));
            out_ += exponent < 0 ? "e-" : "e+";
            if (magnitude.size() < 2) out_ += '0';
            out_ += magnitude;
        } else if (exponent < 0) {
            out_ += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
            out_ += digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
        } else {
            out_ += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." +
                    digits.substr(static_cast<size_t>(exponent) + 1);
        }
        return true;
    }

    void string(std::string_view text)
    {
        out_ += '"';
        size_t i = 0;
        while (i < text.size()) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                escapeASCII(static_cast<char>(c));
                ++i;
                continue;
            }
            const size_t length = validSequenceLength(text.substr(i));
            if (length == 0) {
                out_ += "\xEF\xBF\xBD";
                ++i;
            } else {
                out_.append(text.substr(i, length));
                i += length;
            }
        }
        out_ += '"';
    }

    void escapeASCII(char c)
    {
        switch (c) {
        case '"': out_ += "\\\""; return;
        case '\\': out_ += "\\\\"; return;
        case '/': out_ += style_.escapeSlash ? "\\/" : "/"; return;
        case '\n': out_ += "\\n"; return;
        case '\r': out_ += "\\r"; return;
        case '\t': out_ += "\\t"; return;
        case '\b': out_ += "\\b"; return;
        case '\f': out_ += "\\f"; return;
        default: break;
        }
        if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            out_ += "\\u00";
            out_ += hex[(c >> 4) & 0xF];
            out_ += hex[c & 0xF];
            return;
        }
        out_ += c;
    }

    // Length of the well-formed multi-byte sequence at the start, or 0.
    static size_t validSequenceLength(std::string_view s)
    {
        const auto b0 = static_cast<unsigned char>(s[0]);
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
        else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;  // no surrogates
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0) low = 0x90;
            if (b0 == 0xF4) high = 0x8F;
        } else return 0;
        if (s.size() < length) return 0;
        for (size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(s[k]);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return 0;
        }
        return length;
    }

    const JSONWriter::Style& style_;
    std::string out_;
};

}  // namespace

std::optional<std::string> JSONWriter::write(const nlohmann::json& value, const Style& style)
{
    Writer writer(style);
    if (!writer.value(value, 0)) return std::nullopt;
    return writer.take();
}

}  // namespace zentrol
