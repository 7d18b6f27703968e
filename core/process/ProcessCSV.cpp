#include "core/process/ProcessCSV.h"

#include <cmath>

#include <fmt/format.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include "core/common/Numeric.h"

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

// Days since 1970-01-01 to a proleptic Gregorian date.
struct CivilDate {
    int64_t year;
    unsigned month;
    unsigned day;
};
CivilDate civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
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
    const auto seconds = Numeric::exactInt64(std::floor(date.timeIntervalSince1970()));
    if (!seconds) return {};
    const int64_t days = (*seconds >= 0 ? *seconds : *seconds - 86399) / 86400;
    const int64_t secondOfDay = *seconds - days * 86400;
    const CivilDate c = civilFromDays(days);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", c.year, c.month, c.day, secondOfDay / 3600,
                       secondOfDay / 60 % 60, secondOfDay % 60);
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
    std::array<int32_t, 6> parts{};
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString zoneID =
        icu::UnicodeString::fromUTF8(icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())));
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(zoneID), status);
    if (U_SUCCESS(status)) calendar.setTime(date.timeIntervalSince1970() * 1000.0, status);
    const UCalendarDateFields fields[] = {UCAL_YEAR, UCAL_MONTH, UCAL_DATE, UCAL_HOUR_OF_DAY, UCAL_MINUTE, UCAL_SECOND};
    for (size_t i = 0; i < parts.size() && U_SUCCESS(status); ++i) {
        UErrorCode fieldStatus = U_ZERO_ERROR;
        const int32_t value = calendar.get(fields[i], fieldStatus);
        if (U_SUCCESS(fieldStatus)) parts[i] = value + (fields[i] == UCAL_MONTH ? 1 : 0);
    }
    return fmt::format("Zentrol Processes {:04}-{:02}-{:02} at {:02}.{:02}.{:02}.csv", parts[0], parts[1], parts[2],
                       parts[3], parts[4], parts[5]);
}

bool ProcessCSV::startTimesMatch(std::optional<Date> a, std::optional<Date> b) { return isSameProcess(a, b); }

}  // namespace zentrol
