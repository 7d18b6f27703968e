#include "core/process/ProcessCSV.h"

#include <fmt/format.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace zentrol {

std::string ProcessCSV::escapeField(std::string_view field)
{
    const bool needsQuotes = field.find_first_of(",\"\n\r") != std::string_view::npos ||
                             (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!needsQuotes) return std::string(field);
    std::string out;
    out.reserve(field.size() + 2);
    out.push_back('"');
    for (char c : field) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string ProcessCSV::neutralizeFormula(std::string_view text)
{
    if (text.empty()) return std::string();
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

std::string ProcessCSV::fileName(Date date, std::string_view timeZoneID)
{
    int fields[6] = {0, 0, 0, 0, 0, 0};
    const double ms = date.timeIntervalSince1970() * 1000.0;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(icu::StringPiece(timeZoneID.data(),
                                                                                    static_cast<int32_t>(timeZoneID.size())))),
        status);
    if (U_SUCCESS(status) && std::isfinite(ms)) {
        calendar.setTime(ms, status);
        const UCalendarDateFields wanted[6] = {UCAL_YEAR, UCAL_MONTH,  UCAL_DATE,
                                               UCAL_HOUR_OF_DAY,   UCAL_MINUTE, UCAL_SECOND};
        for (int i = 0; i < 6 && U_SUCCESS(status); ++i) {
            UErrorCode fieldStatus = status;
            const int32_t value = calendar.get(wanted[i], fieldStatus);
            if (U_SUCCESS(fieldStatus)) fields[i] = wanted[i] == UCAL_MONTH ? value + 1 : value;
        }
    }
    return fmt::format("Zentrol Processes {:04d}-{:02d}-{:02d} at {:02d}.{:02d}.{:02d}.csv", fields[0], fields[1],
                       fields[2], fields[3], fields[4], fields[5]);
}

}  // namespace zentrol
