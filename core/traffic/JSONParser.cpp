#include "core/traffic/JSONParser.h"

#include <optional>

#include <fmt/format.h>

#include "core/common/Utf8.h"

namespace zentrol {
namespace {

struct Stop {
    JSONParser::Failure failure;
};

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    JSONValue document()
    {
        skipWhitespace();
        JSONValue value = parseValue();
        skipWhitespace();
        if (i_ != s_.size()) fail(i_);
        return value;
    }

private:
    [[noreturn]] static void fail(size_t at) { throw Stop{JSONParser::Failure::invalid(static_cast<int64_t>(at))}; }

    bool atEnd() const { return i_ >= s_.size(); }
    char byte() const { return s_[i_]; }

    void skipWhitespace()
    {
        while (!atEnd() && (byte() == ' ' || byte() == '\t' || byte() == '\n' || byte() == '\r')) ++i_;
    }

    JSONValue parseValue()
    {
        if (atEnd()) fail(i_);
        switch (byte()) {
        case '"': return JSONValue::string(parseString());
        case '[': return parseArray();
        case '{': return parseObject();
        case 't': literal("true"); return JSONValue::boolean(true);
        case 'f': literal("false"); return JSONValue::boolean(false);
        case 'n': literal("null"); return JSONValue::null();
        default: return parseNumber();
        }
    }

    void literal(std::string_view word)
    {
        if (s_.substr(i_, word.size()) != word) fail(i_);
        i_ += word.size();
    }

    // Counts one more open container; closes it again however it ends.
    struct Level {
        explicit Level(int& depth) : depth(depth)
        {
            if (++depth > JSONParser::maxDepth) {
                --depth;
                throw Stop{JSONParser::Failure::tooDeep()};
            }
        }
        ~Level() { --depth; }
        int& depth;
    };

    JSONValue parseObject()
    {
        Level level(depth_);
        ++i_;
        std::vector<JSONValue::Member> members;
        skipWhitespace();
        if (!atEnd() && byte() == '}') {
            ++i_;
            return JSONValue::object(std::move(members));
        }
        while (true) {
            skipWhitespace();
            if (atEnd() || byte() != '"') fail(i_);
            std::string key = parseString();
            skipWhitespace();
            if (atEnd() || byte() != ':') fail(i_);
            ++i_;
            skipWhitespace();
            JSONValue value = parseValue();
            members.emplace_back(std::move(key), std::move(value));
            skipWhitespace();
            if (atEnd()) fail(i_);
            if (byte() == ',') {
                ++i_;
                continue;
            }
            if (byte() == '}') {
                ++i_;
                return JSONValue::object(std::move(members));
            }
            fail(i_);
        }
    }

    JSONValue parseArray()
    {
        Level level(depth_);
        ++i_;
        std::vector<JSONValue> elements;
        skipWhitespace();
        if (!atEnd() && byte() == ']') {
            ++i_;
            return JSONValue::array(std::move(elements));
        }
        while (true) {
            elements.push_back(parseValue());
            skipWhitespace();
            if (atEnd()) fail(i_);
            if (byte() == ',') {
                ++i_;
                skipWhitespace();
                continue;
            }
            if (byte() == ']') {
                ++i_;
                return JSONValue::array(std::move(elements));
            }
            fail(i_);
        }
    }

    // Four characters after the "u" at `u`, read the way an unsigned number
    // is read from text: an optional sign, then hexadecimal digits.
    std::optional<uint32_t> hexQuad(size_t u) const
    {
        const std::string_view digits = s_.substr(u + 1, 4);
        size_t k = 0;
        bool negative = false;
        if (digits[0] == '+' || digits[0] == '-') {
            negative = digits[0] == '-';
            k = 1;
        }
        if (k == digits.size()) return std::nullopt;
        uint32_t value = 0;
        for (; k < digits.size(); ++k) {
            const char c = digits[k];
            uint32_t d;
            if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') d = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
            else return std::nullopt;
            value = value * 16 + d;
        }
        if (negative && value != 0) return std::nullopt;  // no negative unsigned value
        return value;
    }

    // Reads the escape whose "u" is at i_ and leaves i_ after its digits.
    uint32_t unicodeEscape()
    {
        const size_t u = i_;
        if (u + 5 >= s_.size()) fail(u);  // four digits and at least one byte after them
        const auto value = hexQuad(u);
        if (!value) fail(u);
        i_ = u + 5;
        return *value;
    }

    static bool isHighSurrogate(uint32_t v) { return v >= 0xD800 && v <= 0xDBFF; }
    static bool isLowSurrogate(uint32_t v) { return v >= 0xDC00 && v <= 0xDFFF; }

    // Surrogates left alone, and values beyond Unicode, become U+FFFD.
    static void append(std::string& buffer, uint32_t scalar)
    {
        Utf8::appendCodePoint(buffer, static_cast<char32_t>(scalar));
    }

    std::string parseString()
    {
        ++i_;
        std::string buffer;
        while (true) {
            if (atEnd()) fail(s_.size());
            const auto c = static_cast<unsigned char>(byte());
            if (c == '"') {
                ++i_;
                return Utf8::isValid(buffer) ? buffer : Utf8::sanitized(buffer);
            }
            if (c < 32) fail(i_);
            if (c != '\\') {
                buffer.push_back(static_cast<char>(c));
                ++i_;
                continue;
            }
            ++i_;
            if (atEnd()) fail(s_.size());
            switch (byte()) {
            case '"': buffer.push_back('"'); break;
            case '/': buffer.push_back('/'); break;
            case '\\': buffer.push_back('\\'); break;
            case 'b': buffer.push_back('\b'); break;
            case 'f': buffer.push_back('\f'); break;
            case 'n': buffer.push_back('\n'); break;
            case 'r': buffer.push_back('\r'); break;
            case 't': buffer.push_back('\t'); break;
            case 'u': {
                const uint32_t first = unicodeEscape();
                if (isHighSurrogate(first) && s_.substr(i_, 2) == "\\u") {
                    ++i_;
                    const uint32_t second = unicodeEscape();
                    if (isLowSurrogate(second)) {
                        append(buffer, 0x10000 + (first - 0xD800) * 0x400 + (second - 0xDC00));
                    } else {
                        // A lone high surrogate; the escape after it is kept as itself.
                        append(buffer, first);
                        append(buffer, second);
                    }
                } else {
                    append(buffer, first);
                }
                continue;  // i_ is already past the escape
            }
            default: fail(i_);
            }
            ++i_;
        }
    }

    JSONValue parseNumber()
    {
        const size_t start = i_;
        const auto digits = [&] {
            const size_t from = i_;
            while (!atEnd() && byte() >= '0' && byte() <= '9') ++i_;
            return i_ > from;
        };
        if (!atEnd() && byte() == '-') ++i_;
        if (!digits()) fail(start);
        if (!atEnd() && byte() == '.') {
            ++i_;
            if (!digits()) fail(i_);
        }
        if (!atEnd() && (byte() == 'e' || byte() == 'E')) {
            ++i_;
            if (!atEnd() && (byte() == '+' || byte() == '-')) ++i_;
            if (!digits()) fail(i_);
        }
        return JSONValue::number(std::string(s_.substr(start, i_ - start)));
    }

    std::string_view s_;
    size_t i_ = 0;
    int depth_ = 0;
};

}  // namespace

std::string JSONParser::Failure::description() const
{
    if (kind == Kind::tooDeep) return "tooDeep";
    return fmt::format("invalid(at: {})", at);
}

JSONParser::Result JSONParser::parse(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    try {
        return Parser(bytes).document();
    } catch (const Stop& stop) {
        return Unexpected{stop.failure};
    }
}

}  // namespace zentrol
