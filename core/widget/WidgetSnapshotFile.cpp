#include "core/widget/WidgetSnapshotFile.h"

#include <charconv>
#include <cmath>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/common/Numeric.h"

namespace zentrol {
namespace {

// The JSON the app has always written: compact, keys in order, "/" escaped,
// numbers in their shortest exact form without a trailing ".0", and no
// infinities or NaNs. nlohmann writes integral doubles as "612.0" and leaves
// "/" alone, hence a writer of our own.
class JSONWriter {
public:
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    void key(std::string_view name)
    {
        separate();
        string(name);
        out_ += ':';
        afterKey_ = true;
    }
    void integer(int64_t value)
    {
        separate();
        out_ += std::to_string(value);
    }
    void number(double value)
    {
        separate();
        if (!numberText(value)) ok_ = false;
    }
    void text(std::string_view value)
    {
        separate();
        string(value);
    }
    // Nothing when a number could not be written.
    std::optional<std::string> finished() { return ok_ ? std::optional<std::string>(std::move(out_)) : std::nullopt; }

private:
    void open(char bracket)
    {
        separate();
        out_ += bracket;
        first_ = true;
    }
    void close(char bracket)
    {
        out_ += bracket;
        first_ = false;
    }
    // The comma between members and elements.
    void separate()
    {
        if (!first_ && !afterKey_) out_ += ',';
        first_ = false;
        afterKey_ = false;
    }

    bool numberText(double value)
    {
        if (!std::isfinite(value)) return false;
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

    // UTF-8 with malformed bytes written as U+FFFD, so the file always parses.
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
        case '/': out_ += "\\/"; return;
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

    std::string out_;
    bool first_ = true;
    bool afterKey_ = false;
    bool ok_ = true;
};

using nlohmann::json;

const json* member(const json& object, const char* name)
{
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::optional<int64_t> integerValue(const json* value)
{
    if (!value) return std::nullopt;
    if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<int64_t>();
    if (value->is_number_unsigned()) {
        const auto u = value->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    if (value->is_number_float()) {
        // "1.0" and "1e2" name whole numbers too.
        const double d = value->get<double>();
        if (std::trunc(d) != d) return std::nullopt;
        return Numeric::exactInt64(d);
    }
    return std::nullopt;
}

std::optional<double> doubleValue(const json* value)
{
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

const std::string* stringValue(const json* value)
{
    return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

std::optional<ZentrolWidgetSnapshot::Metric> decodeMetric(const json& object)
{
    if (!object.is_object()) return std::nullopt;
    const std::string* tag = stringValue(member(object, "tag"));
    const std::string* value = stringValue(member(object, "value"));
    const std::string* detail = stringValue(member(object, "detail"));
    const auto level = integerValue(member(object, "level"));
    if (!tag || !value || !detail || !level) return std::nullopt;
    ZentrolWidgetSnapshot::Metric metric{*tag, *value, *detail, *level, std::nullopt};
    if (const json* fraction = member(object, "fraction"); fraction && !fraction->is_null()) {
        metric.fraction = doubleValue(fraction);
        if (!metric.fraction) return std::nullopt;
    }
    return metric;
}

std::optional<ZentrolWidgetSnapshot::App> decodeApp(const json& object)
{
    if (!object.is_object()) return std::nullopt;
    const std::string* name = stringValue(member(object, "name"));
    const auto cpu = doubleValue(member(object, "cpuPercent"));
    if (!name || !cpu) return std::nullopt;
    return ZentrolWidgetSnapshot::App{*name, *cpu};
}

// Every element decoded, or false at the first that fails.
template <class T, class Decode>
bool decodeEach(const json& array, Decode decode, std::vector<T>& into)
{
    for (const json& element : array) {
        auto value = decode(element);
        if (!value) return false;
        into.push_back(std::move(*value));
    }
    return true;
}

// Writes `bytes` beside `path` and renames it into place.
bool writeAtomically(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, 0644) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

std::string WidgetSnapshotFile::path(const std::string& directory)
{
    std::string p = directory;
    if (!p.empty() && p.back() != '/') p += '/';
    return p + std::string(fileName);
}

std::optional<std::string> WidgetSnapshotFile::encode(const ZentrolWidgetSnapshot& s)
{
    JSONWriter w;
    w.beginObject();
    w.key("cpuHistory");
    w.beginArray();
    for (double v : s.cpuHistory) w.number(v);
    w.endArray();
    w.key("generated");
    w.number(s.generated.timeIntervalSince1970());
    w.key("healthLevel");
    w.integer(s.healthLevel);
    w.key("healthSentence");
    w.text(s.healthSentence);
    w.key("metrics");
    w.beginArray();
    for (const auto& m : s.metrics) {
        w.beginObject();
        w.key("detail");
        w.text(m.detail);
        if (m.fraction) {
            w.key("fraction");
            w.number(*m.fraction);
        }
        w.key("level");
        w.integer(m.level);
        w.key("tag");
        w.text(m.tag);
        w.key("value");
        w.text(m.value);
        w.endObject();
    }
    w.endArray();
    w.key("topApps");
    w.beginArray();
    for (const auto& app : s.topApps) {
        w.beginObject();
        w.key("cpuPercent");
        w.number(app.cpuPercent);
        w.key("name");
        w.text(app.name);
        w.endObject();
    }
    w.endArray();
    w.key("version");
    w.integer(s.version);
    w.endObject();
    return w.finished();
}

std::optional<ZentrolWidgetSnapshot> WidgetSnapshotFile::decode(std::string_view bytes)
{
    const json document = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;

    const auto version = integerValue(member(document, "version"));
    const auto generated = doubleValue(member(document, "generated"));
    const std::string* sentence = stringValue(member(document, "healthSentence"));
    const auto level = integerValue(member(document, "healthLevel"));
    const json* metrics = member(document, "metrics");
    const json* apps = member(document, "topApps");
    const json* history = member(document, "cpuHistory");
    if (!version || !generated || !sentence || !level || !metrics || !metrics->is_array() || !apps ||
        !apps->is_array() || !history || !history->is_array())
        return std::nullopt;
    if (*version > ZentrolWidgetSnapshot::currentVersion) return std::nullopt;

    ZentrolWidgetSnapshot snapshot;
    snapshot.version = *version;
    snapshot.generated = Date::fromTimeIntervalSince1970(*generated);
    snapshot.healthSentence = *sentence;
    snapshot.healthLevel = *level;
    if (!decodeEach(*metrics, decodeMetric, snapshot.metrics) || !decodeEach(*apps, decodeApp, snapshot.topApps) ||
        !decodeEach(*history, [](const json& v) { return doubleValue(&v); }, snapshot.cpuHistory))
        return std::nullopt;
    return snapshot;
}

bool WidgetSnapshotFile::write(const ZentrolWidgetSnapshot& snapshot, const std::string& directory)
{
    const auto bytes = encode(snapshot);
    if (!bytes) return false;
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error || !std::filesystem::is_directory(directory, error)) return false;
    return writeAtomically(path(directory), *bytes);
}

std::optional<ZentrolWidgetSnapshot> WidgetSnapshotFile::read(const std::string& directory)
{
    std::ifstream file(path(directory), std::ios::binary);
    if (!file) return std::nullopt;
    std::string bytes;
    char buffer[16384];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(file.gcount()));
        if (bytes.size() > maxFileBytes) return std::nullopt;
    }
    if (file.bad()) return std::nullopt;
    return decode(bytes);
}

}  // namespace zentrol
