#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/AtomicFile.h"
#include "core/common/Date.h"
#include "core/history/TimelineExportData.h"

namespace zentrol {

// The history export: the machine minute by minute and hour by hour, and
// the apps hour by hour, as three CSV texts with CR LF line ends. Numbers
// always use "."; dates are ISO 8601 in the given time zone (an ICU/IANA
// identifier such as "Europe/Paris").
struct TimelineCSV {
    static constexpr std::string_view minuteFileName = "mac_by_minute.csv";
    static constexpr std::string_view hourFileName = "mac_by_hour.csv";
    static constexpr std::string_view appsFileName = "apps_by_hour.csv";
    static constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    static const std::array<std::string_view, 13> macHeader;
    static const std::array<std::string_view, 9> appsHeader;

    // (file name, text) for the minute, hour and apps files, in that order.
    static std::vector<std::pair<std::string, std::string>> files(const TimelineExportData& data,
                                                                 std::string_view timeZoneID);
    static std::string macCSV(const std::vector<TimelineSample>& samples, std::string_view timeZoneID);
    static std::string appsCSV(const std::vector<TimelineOffenderSnapshot>& snapshots, std::string_view timeZoneID);
    // Escaped fields joined with ",", without a line end.
    static std::string line(const std::vector<std::string>& fields);
    // "Zentrol History 2025-03-04 at 14.05.09".
    static std::string folderName(Date date, std::string_view timeZoneID);

    // Creates `folder` (and missing parents) and writes the three files into
    // it, each as a byte-order mark and its text, atomically; stops at the
    // first failure, leaving the files written before it.
    static Expected<void, FileError> writeFiles(const TimelineExportData& data, const std::string& folder,
                                               std::string_view timeZoneID);
};

}  // namespace zentrol
