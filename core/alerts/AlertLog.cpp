#include "core/alerts/AlertLog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/alerts/AlertValueFormat.h"
#include "core/common/JsonText.h"
#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/network/ports/DevIdleTracker.h"
#include "core/process/ProcessCSV.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

using nlohmann::json;

std::optional<AlertLogEntry> entryFrom(const json& object)
{
    if (!object.is_object()) return std::nullopt;
    AlertLogEntry entry;
    const auto text = [&](const char* key, std::string& out) {
        const auto* v = JsonText::member(object, key);
        if (!v || !v->is_string()) return false;
        out = v->get<std::string>();
        return true;
    };
    const auto number = [&](const char* key, double& out) {
        const auto* v = JsonText::member(object, key);
        if (!v || !v->is_number()) return false;
        out = v->get<double>();
        return true;
    };
    double date = 0;
    if (!text("app", entry.app) || !text("body", entry.body) || !text("kind", entry.kind) ||
        !text("process", entry.process) || !text("title", entry.title) || !number("date", date) ||
        !number("sustainedSeconds", entry.sustainedSeconds) || !number("value", entry.value))
        return std::nullopt;
    const auto* pid = JsonText::member(object, "pid");
    const auto whole = pid ? JsonText::integer(*pid) : std::nullopt;
    if (!whole || *whole < INT32_MIN || *whole > INT32_MAX) return std::nullopt;
    entry.pid = static_cast<int32_t>(*whole);
    entry.date = Date::fromTimeIntervalSince1970(date);
    return entry;
}

void sortByDate(std::vector<AlertLogEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
}

// "2024-05-01T12:00:00Z"; the seconds' fraction is dropped.
std::string isoDate(Date date)
{
    using namespace std::chrono;
    const double x = date.timeIntervalSince1970();
    // Years 0 through 9999, the range the form can write.
    const int64_t s = std::clamp<int64_t>(Numeric::saturatingInt64(std::floor(x)), -62'167'219'200, 253'402'300'799);
    const sys_seconds tp{seconds{s}};
    const sys_days day = floor<days>(tp);
    const year_month_day ymd{day};
    const hh_mm_ss time{tp - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                       static_cast<unsigned>(ymd.day()), time.hours().count(), time.minutes().count(),
                       time.seconds().count());
}

}  // namespace

AlertLogEntry AlertLogEntry::fromFiring(const AlertFiring& firing, Date date)
{
    return {date,           std::string(rawValue(firing.kind)), firing.app,     firing.name,      firing.pid,
            firing.value,   firing.sustainedSeconds,            firing.title(), firing.message()};
}

std::string AlertLogGroup::id() const
{
    std::string seconds = fmt::format("{}", first.timeIntervalSince1970());
    if (seconds.find_first_of(".en") == std::string::npos) seconds += ".0";
    return kind + "|" + UnicodeText::lowercased(app) + "|" + seconds;
}

std::optional<std::string> AlertLog::encodeLine(const AlertLogEntry& entry)
{
    const json object{{"app", entry.app},
                      {"body", entry.body},
                      {"date", entry.date.timeIntervalSince1970()},
                      {"kind", entry.kind},
                      {"pid", entry.pid},
                      {"process", entry.process},
                      {"sustainedSeconds", entry.sustainedSeconds},
                      {"title", entry.title},
                      {"value", entry.value}};
    auto line = JsonText::dump(object);
    if (line) line->push_back('\n');
    return line;
}

std::string AlertLog::encode(const std::vector<AlertLogEntry>& entries)
{
    std::string out;
    for (const auto& entry : entries)
        if (auto line = encodeLine(entry)) out += *line;
    return out;
}

std::vector<AlertLogEntry> AlertLog::decodeLines(std::string_view bytes)
{
    std::vector<AlertLogEntry> entries;
    while (!bytes.empty()) {
        const size_t end = std::min(bytes.find('\n'), bytes.size());
        const std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        if (line.empty()) continue;
        if (const auto object = JsonText::parse(line))
            if (auto entry = entryFrom(*object)) entries.push_back(std::move(*entry));
    }
    sortByDate(entries);
    return entries;
}

std::vector<AlertLogEntry> AlertLog::prune(const std::vector<AlertLogEntry>& entries, Date now)
{
    return AlertLog::entries(entries, now.addingTimeInterval(-retention), now + 86'400);
}

std::vector<AlertLogEntry> AlertLog::entries(const std::vector<AlertLogEntry>& entries, Date from, Date to)
{
    std::vector<AlertLogEntry> kept;
    std::copy_if(entries.begin(), entries.end(), std::back_inserter(kept),
                 [&](const AlertLogEntry& e) { return e.date >= from && e.date <= to; });
    return kept;
}

std::vector<AlertLogDay> AlertLog::days(const std::vector<AlertLogEntry>& entries, const ZonedCalendar& calendar)
{
    std::vector<AlertLogEntry> sorted = entries;
    sortByDate(sorted);
    std::map<double, std::vector<AlertLogGroup>> byDay;  // keyed by the day's start
    std::map<std::pair<double, std::string>, size_t> index;
    for (const AlertLogEntry& entry : sorted) {
        const double day = calendar.startOfDay(entry.date).timeIntervalSince1970();
        auto& groups = byDay[day];
        const auto [it, opened] = index.try_emplace({day, entry.kind + "|" + UnicodeText::lowercased(entry.app)}, groups.size());
        if (opened) {
            groups.push_back({entry.kind, entry.app, 1, entry.date, entry.date, entry.value, entry.sustainedSeconds, entry});
            continue;
        }
        AlertLogGroup& g = groups[it->second];
        ++g.count;
        g.last = entry.date;
        g.latest = entry;
        const bool worse = entry.kind == "lowDisk" ? entry.value < g.peak : entry.value >= g.peak;
        if (worse) g.peak = entry.value;
        if (entry.sustainedSeconds >= g.longest) g.longest = entry.sustainedSeconds;
    }
    std::vector<AlertLogDay> days;
    for (auto it = byDay.rbegin(); it != byDay.rend(); ++it) {
        auto groups = std::move(it->second);
        std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.last > b.last; });
        days.push_back({Date::fromTimeIntervalSince1970(it->first), std::move(groups)});
    }
    return days;
}

std::string AlertLog::valueText(std::string_view kind, double value)
{
    const auto cpu = [&] { return ZentrolFormat::cpuPercent(value) + "%"; };
    const auto bytes = [&] { return ZentrolFormat::bytes(Numeric::saturatingUInt64(value)); };
    const auto k = fromRawValue<AlertKind>(kind);
    if (!k) return Numeric::printfDouble("%.1f", value);
    switch (*k) {
    case AlertKind::cpu: return cpu();
    case AlertKind::memoryGrowth: return "+" + bytes();
    case AlertKind::diskWrite:
    case AlertKind::networkBurst: return ZentrolFormat::byteRate(value);
    case AlertKind::thermal: return AlertValueFormat::thermal(value);
    case AlertKind::memoryPressure: return AlertValueFormat::pressure(value);
    case AlertKind::lowDisk: return AlertValueFormat::gigabytes(value) + " free";
    case AlertKind::temperature: return std::to_string(Numeric::saturatingInt64(Numeric::nearest(value))) + "°";
    case AlertKind::appLimit: return value > 10000 ? bytes() : cpu();
    case AlertKind::devIdle: return "idle " + idleDurationText(value);
    }
    return Numeric::printfDouble("%.1f", value);
}

std::string AlertLog::csv(const std::vector<AlertLogEntry>& entries)
{
    std::string out;
    for (size_t i = 0; i < csvHeader.size(); ++i) out += (i ? "," : "") + ProcessCSV::escapeField(csvHeader[i]);
    out += "\r\n";
    for (const AlertLogEntry& e : entries) {
        const auto kind = e.alertKind();
        const std::string cells[] = {isoDate(e.date),
                                     ProcessCSV::neutralizeFormula(kind ? title(*kind) : std::string_view(e.kind)),
                                     ProcessCSV::neutralizeFormula(e.app),
                                     ProcessCSV::neutralizeFormula(e.process),
                                     std::to_string(e.pid),
                                     Numeric::printfDouble("%.2f", e.value),
                                     Numeric::printfDouble("%.0f", e.sustainedSeconds),
                                     ProcessCSV::neutralizeFormula(e.body)};
        for (size_t i = 0; i < std::size(cells); ++i) out += (i ? "," : "") + ProcessCSV::escapeField(cells[i]);
        out += "\r\n";
    }
    return out;
}

}  // namespace zentrol
