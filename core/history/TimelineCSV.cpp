#include "core/history/TimelineCSV.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>

#include "core/common/Numeric.h"
#include "core/history/AppNameKey.h"
#include "core/history/TimelineDownsampler.h"
#include "core/process/ProcessCSV.h"

namespace zentrol {

const std::array<std::string_view, 13> TimelineCSV::macHeader = {
    "Time",          "Span (s)",       "CPU %",
    "CPU peak %",    "Memory used %",  "Memory pressure",
    "Thermal state", "GPU %",          "Network in (B/s)",
    "Network out (B/s)", "Disk read (B/s)", "Disk write (B/s)",
    "Battery drain (W)"};

const std::array<std::string_view, 9> TimelineCSV::appsHeader = {
    "Hour", "App", "CPU % (avg)", "CPU minutes", "Memory peak (bytes)", "Disk read (B/s)", "Disk write (B/s)",
    "Disk total (bytes)", "Recorded (s)"};

namespace {

constexpr std::string_view lineEnd = "\r\n";

// ISO 8601 internet date-time in whole seconds with the zone's offset
// ("Z" where the offset is 0).
class DateWriter {
public:
    explicit DateWriter(std::string_view timeZoneID)
    {
        UErrorCode status = U_ZERO_ERROR;
        format_ = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("yyyy-MM-dd'T'HH:mm:ssXXX"),
                                                          icu::Locale("en_US_POSIX"), status);
        if (U_FAILURE(status)) {
            format_.reset();
            return;
        }
        format_->adoptTimeZone(icu::TimeZone::createTimeZone(
            icu::UnicodeString::fromUTF8(icu::StringPiece(timeZoneID.data(), static_cast<int32_t>(timeZoneID.size())))));
    }

    std::string operator()(Date date) const
    {
        const double ms = std::floor(date.timeIntervalSince1970()) * 1000.0;
        if (!format_ || !std::isfinite(ms)) return {};
        icu::UnicodeString text;
        icu::FieldPosition position;
        UErrorCode status = U_ZERO_ERROR;
        format_->format(ms, text, position, status);
        if (U_FAILURE(status)) return {};
        std::string out;
        text.toUTF8String(out);
        return out;
    }

private:
    std::unique_ptr<icu::SimpleDateFormat> format_;
};

// printf's fixed-point forms; a value that is not a number is an empty field.
std::string number(double value, int decimals)
{
    return std::isfinite(value) ? Numeric::fixed(value, decimals) : std::string();
}

std::string optionalNumber(const std::optional<float>& value, double scale, int decimals)
{
    return value ? number(static_cast<double>(*value) * scale, decimals) : std::string();
}

std::string pressureName(uint8_t pressure)
{
    if (pressure == 4) return "Critical";
    if (pressure == 2) return "Warning";
    return "Normal";
}

std::string thermalName(uint8_t thermal)
{
    switch (thermal) {
    case 3: return "Critical";
    case 2: return "Serious";
    case 1: return "Fair";
    default: return "Nominal";
    }
}

template <size_t N>
std::string headerLine(const std::array<std::string_view, N>& header)
{
    return TimelineCSV::line(std::vector<std::string>(header.begin(), header.end()));
}

}  // namespace

std::string TimelineCSV::line(const std::vector<std::string>& fields)
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out.push_back(',');
        out += ProcessCSV::escapeField(fields[i]);
    }
    return out;
}

std::string TimelineCSV::macCSV(const std::vector<TimelineSample>& samples, std::string_view timeZoneID)
{
    const DateWriter writeDate(timeZoneID);
    std::string out = headerLine(macHeader);
    out += lineEnd;
    for (const TimelineSample& s : samples) {
        const double cpu = s.cpu;
        const double peak = std::max(s.cpu, s.cpuPeak);
        out += line({writeDate(s.date), number(s.span, 0), number(cpu * 100, 1), number(peak * 100, 1),
                     number(static_cast<double>(s.memory) * 100, 1), pressureName(s.pressure), thermalName(s.thermal),
                     optionalNumber(s.gpu, 100, 1), number(s.networkIn, 0), number(s.networkOut, 0),
                     number(s.diskRead, 0), number(s.diskWrite, 0), optionalNumber(s.batteryWatts, 1, 1)});
        out += lineEnd;
    }
    return out;
}

std::string TimelineCSV::appsCSV(const std::vector<TimelineOffenderSnapshot>& snapshots, std::string_view timeZoneID)
{
    struct Acc {
        std::string name;
        double cpu = 0, read = 0, write = 0;
        uint64_t peak = 0;
    };
    struct Hour {
        double seconds = 0;
        std::unordered_map<std::string, Acc> apps;
    };
    std::map<int64_t, Hour> hours;
    for (const TimelineOffenderSnapshot& s : snapshots) {
        // The whole snapshot counts in the hour of its date.
        const int64_t hourNumber = Numeric::saturatingInt64(std::floor(s.date.timeIntervalSince1970() / 3600));
        // A span that is negative or not a number of seconds weighs nothing.
        const double weight = TimelineOffender::usableRate(s.span);
        Hour& hour = hours[hourNumber];
        for (const TimelineOffender& o : s.offenders) {
            auto [it, inserted] = hour.apps.try_emplace(AppNameKey::of(o.name));
            Acc& a = it->second;
            if (inserted) a.name = o.name;
            a.cpu += TimelineOffender::usableRate(o.cpuPercent) * weight;
            a.read += TimelineOffender::usableRate(o.diskReadRate) * weight;
            a.write += TimelineOffender::usableRate(o.diskWriteRate) * weight;
            a.peak = std::max(a.peak, o.memoryBytes);
        }
        hour.seconds += weight;
    }

    const DateWriter writeDate(timeZoneID);
    std::string out = headerLine(appsHeader);
    out += lineEnd;
    for (const auto& [hourNumber, hour] : hours) {
        if (!(hour.seconds > 0)) continue;
        std::vector<std::pair<const std::string*, const Acc*>> apps;
        for (const auto& [key, acc] : hour.apps) apps.push_back({&key, &acc});
        std::sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
            if (a.second->cpu != b.second->cpu) return a.second->cpu > b.second->cpu;
            return *a.first < *b.first;
        });
        const double h = hour.seconds;
        const std::string start = writeDate(Date::fromTimeIntervalSince1970(static_cast<double>(hourNumber) * 3600));
        for (const auto& [key, a] : apps) {
            out += line({start, ProcessCSV::neutralizeFormula(a->name), number(a->cpu / h, 1),
                         number(a->cpu / 100 / 60, 2), std::to_string(a->peak), number(a->read / h, 0),
                         number(a->write / h, 0), number(a->read + a->write, 0), number(h, 0)});
            out += lineEnd;
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> TimelineCSV::files(const TimelineExportData& data,
                                                                   std::string_view timeZoneID)
{
    return {
        {std::string(minuteFileName), macCSV(TimelineDownsampler::downsample(data.samples, 60), timeZoneID)},
        {std::string(hourFileName), macCSV(TimelineDownsampler::downsample(data.samples, 3600), timeZoneID)},
        {std::string(appsFileName), appsCSV(data.offenders, timeZoneID)},
    };
}

std::string TimelineCSV::folderName(Date date, std::string_view timeZoneID)
{
    std::string name = ProcessCSV::fileName(date, timeZoneID);
    constexpr std::string_view from = "Zentrol Processes", to = "Zentrol History", extension = ".csv";
    if (const auto at = name.find(from); at != std::string::npos) name.replace(at, from.size(), to);
    if (const auto at = name.rfind(extension); at != std::string::npos) name.erase(at, extension.size());
    return name;
}

Expected<void, FileError> TimelineCSV::writeFiles(const TimelineExportData& data, const std::string& folder,
                                                  std::string_view timeZoneID)
{
    if (auto made = AtomicFile::createDirectories(folder); !made) return made;
    for (const auto& [name, text] : files(data, timeZoneID)) {
        std::string bytes(byteOrderMark);
        bytes += text;
        if (auto written = AtomicFile::write(folder + "/" + name, bytes); !written) return written;
    }
    return {};
}

}  // namespace zentrol
