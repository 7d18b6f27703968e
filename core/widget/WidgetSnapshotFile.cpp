#include "core/widget/WidgetSnapshotFile.h"

#include <cmath>
#include <cerrno>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/common/AtomicFile.h"
#include "core/common/Numeric.h"
#include "core/common/JSONWriter.h"
#include "core/common/ZentrolPaths.h"

namespace zentrol {
namespace {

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

}  // namespace

std::string WidgetSnapshotFile::path(const std::string& directory)
{
    std::string p = directory;
    if (!p.empty() && p.back() != '/') p += '/';
    return p + std::string(fileName);
}

namespace {

// Negative zero is written as 0: "-0" reads back as the integer 0, so the
// file would not write back the same bytes.
double unsignedZero(double value) { return value == 0 ? 0.0 : value; }

}  // namespace

std::optional<std::string> WidgetSnapshotFile::encode(const ZentrolWidgetSnapshot& s)
{
    // The form the app has always written: compact, keys in order, "/"
    // escaped, numbers in their shortest exact form, no infinities or NaNs.
    json metrics = json::array();
    for (const auto& m : s.metrics) {
        json metric = {{"detail", m.detail}, {"level", m.level}, {"tag", m.tag}, {"value", m.value}};
        if (m.fraction) metric["fraction"] = unsignedZero(*m.fraction);
        metrics.push_back(std::move(metric));
    }
    json apps = json::array();
    for (const auto& app : s.topApps)
        apps.push_back({{"cpuPercent", unsignedZero(app.cpuPercent)}, {"name", app.name}});
    json history = json::array();
    for (double value : s.cpuHistory) history.push_back(unsignedZero(value));
    const json document = {
        {"cpuHistory", std::move(history)},
        {"generated", unsignedZero(s.generated.timeIntervalSince1970())},
        {"healthLevel", s.healthLevel},
        {"healthSentence", s.healthSentence},
        {"metrics", std::move(metrics)},
        {"topApps", std::move(apps)},
        {"version", s.version},
    };
    return JSONWriter::write(document, JSONWriter::Style::compact());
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

Expected<void, FileError> WidgetSnapshotFile::write(const ZentrolWidgetSnapshot& snapshot, const std::string& directory)
{
    const auto bytes = encode(snapshot);
    if (!bytes) return Unexpected{FileError{EINVAL, path(directory), "write"}};
    if (auto made = AtomicFile::createDirectories(directory); !made) return made;
    return AtomicFile::write(path(directory), *bytes, 0644);
}

Expected<void, FileError> WidgetSnapshotFile::requestReload(const std::string& directory, Date now)
{
    if (auto made = AtomicFile::createDirectories(directory); !made) return Unexpected{made.error()};
    const auto text = JSONWriter::write(json(now.timeIntervalSince1970()), JSONWriter::Style::compact());
    if (!text) return Unexpected{FileError{EINVAL, ZentrolPaths::join(directory, reloadRequestName), "write"}};
    return AtomicFile::write(ZentrolPaths::join(directory, reloadRequestName), *text + "\n", 0644);
}

std::optional<ZentrolWidgetSnapshot> WidgetSnapshotFile::read(const std::string& directory,
                                                             std::optional<FileError>* failure)
{
    const auto file = AtomicFile::readStored(path(directory), maxFileBytes);
    if (!file) {
        if (failure) *failure = file.error();
        return std::nullopt;
    }
    return decode(file->bytes);
}

}  // namespace zentrol
