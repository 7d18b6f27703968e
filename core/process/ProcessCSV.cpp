#include "core/process/ProcessCSV.h"

#include <cmath>

#include <fmt/format.h>

#include "core/common/Numeric.h"
#include "core/common/ZonedCalendar.h"
#include "core/common/InternetDateTime.h"

namespace zentrol {
namespace {

constexpr std::string_view crlf = "\r\n";

std::string oneDecimal(const std::optional<double>& value)
{
    return value && std::isfinite(*value) ? Numeric::fixed(*value, 1) : std::string();
}

std::string wholeRate(const std::optional<ProcessIORates>& rates, double ProcessIORates::*field)
{
    if (!rates || !std::isfinite((*rates).*field)) return {};
    const double v = (*rates).*field;
    return std::to_string(Numeric::saturatingUInt64(Numeric::nearest(v < 0 ? 0 : v)));
}

}  // namespace

const std::array<std::string_view, 13> ProcessCSV::columns{
    "Name", "PID", "PPID", "User", "UID", "CPU %", "Memory (bytes)", "Threads", "Disk Read (B/s)", "Disk Write (B/s)",
    "Energy Impact (est.)", "Started", "Path"};

std::string ProcessCSV::neutralizeFormula(std::string_view text)
{
    if (text.empty()) return {};
    switch (text.front()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r': return "'" + std::string(text);
    default: return std::string(text);
    }
}

std::string ProcessCSV::escapeField(std::string_view field)
{
    const bool needsQuotes = field.find_first_of(",\"\n\r") != std::string_view::npos ||
                             (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!needsQuotes) return std::string(field);
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string ProcessCSV::line(const std::vector<std::string>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += escapeField(fields[i]);
    }
    return out;
}

std::string ProcessCSV::internetDateTime(Date date)
{
    return InternetDateTime::utcText(date).value_or(std::string());
}

std::string ProcessCSV::text(const std::vector<ProcessRow>& rows)
{
    std::string out = line(std::vector<std::string>(columns.begin(), columns.end()));
    out += crlf;
    for (const ProcessRow& row : rows) {
        const ProcessSample& s = row.sample;
        const auto memory = row.memoryBytes();
        out += line({
            neutralizeFormula(s.name),
            std::to_string(s.pid),
            std::to_string(s.ppid),
            neutralizeFormula(s.userName),
            std::to_string(s.uid),
            oneDecimal(row.cpuPercent),
            memory ? std::to_string(*memory) : std::string(),
            s.threads ? std::to_string(*s.threads) : std::string(),
            wholeRate(row.ioRates, &ProcessIORates::diskReadBytesPerSec),
            wholeRate(row.ioRates, &ProcessIORates::diskWriteBytesPerSec),
            oneDecimal(row.energyImpact),
            s.startTime ? internetDateTime(*s.startTime) : std::string(),
            s.path ? neutralizeFormula(*s.path) : std::string(),
        });
        out += crlf;
    }
    return out;
}

std::string ProcessCSV::fileName(Date date, std::string_view timeZoneID)
{
    const auto f = ZonedCalendar(timeZoneID).fields(date).value_or(ZonedCalendar::Fields{});
    return fmt::format("Zentrol Processes {:04d}-{:02d}-{:02d} at {:02d}.{:02d}.{:02d}.csv", f.year, f.month, f.day,
                       f.hour, f.minute, f.second);
}

bool ProcessCSV::startTimesMatch(std::optional<Date> a, std::optional<Date> b) { return isSameProcess(a, b); }

}  // namespace zentrol
