#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/cli/CLIRecordCoding.h"
#include "core/cli/CLIReportRecords.h"
#include "core/common/Date.h"
#include "core/common/ZonedCalendar.h"
#include "core/common/JSONWriter.h"

namespace zentrol {

// What the command-line program prints: any report as JSON, and each report
// as aligned text. Pure: the texts read only the report and the current
// display units and number style, and end without a line feed.
struct CLIOutput {
    // Pretty-printed, keys ascending, "/" unescaped; "{}" when the report
    // can't be written.
    template <class R>
    static std::string json(const R& report)
    {
        const auto value = CLIRecordCoding::encode(report);
        if (!value) return "{}";
        return JSONWriter::write(*value, JSONWriter::Style::report()).value_or("{}");
    }

    using Rows = std::vector<std::vector<std::string>>;
    // Columns as wide as their widest cell in characters, two spaces apart;
    // a row's last cell is not padded unless its column is right-aligned.
    static std::string table(const Rows& rows, const std::set<size_t>& rightAligned);

    static std::string listenerTable(const std::vector<CLIListener>& listeners);
    static std::string statusText(const CLIStatusReport& report);
    static std::string topText(const CLITopReport& report);
    static std::string portText(uint16_t port, const std::vector<CLIListener>& listeners);
    static std::string portsText(const std::vector<CLIListener>& listeners);
    static std::string projectsText(const std::vector<CLIProject>& projects);

    // "HH:mm:ss" on the day of `now` in the calendar's time zone, else
    // "yyyy-MM-dd HH:mm".
    static std::string timeText(Date date, const ZonedCalendar& calendar, Date now);
    static std::string inspectText(const CLIInspectReport& report, const ZonedCalendar& calendar, Date now);
    static std::string historyText(const CLIHistoryReport& report, const ZonedCalendar& calendar, Date now);
    static std::string checkText(const CLICheckReport& report);
};

}  // namespace zentrol
