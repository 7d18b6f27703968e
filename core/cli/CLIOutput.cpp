#include "core/cli/CLIOutput.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "core/alerts/AlertKind.h"
#include "core/common/UnicodeText.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

std::string percentOf(double fraction) { return ZentrolFormat::percent(fraction); }
std::string percentOf(const std::optional<double>& fraction) { return ZentrolFormat::optionalPercent(fraction); }
std::string cpuForm(std::optional<double> percent) { return ZentrolFormat::cpuPercent(percent) + "%"; }
std::string rate(std::optional<double> bytesPerSec) { return ZentrolFormat::byteRate(bytesPerSec); }
std::string bytes(std::optional<uint64_t> count) { return ZentrolFormat::bytes(count); }

std::string joined(const std::vector<std::string>& parts, std::string_view separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

std::string portList(const std::vector<uint16_t>& ports, std::string_view separator)
{
    std::vector<std::string> parts;
    for (uint16_t port : ports) parts.push_back(":" + std::to_string(port));
    return joined(parts, separator);
}

// The shortest text that reads back as the same number, ".0" after a whole one.
std::string roundTripText(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

// An app of a history section: two spaces and its name, then the value.
std::string section(std::string_view title, const std::vector<CLIHistoryApp>& apps,
                    std::string (*value)(const CLIHistoryApp&))
{
    CLIOutput::Rows rows;
    for (const auto& app : apps) rows.push_back({"  " + app.name, value(app)});
    return "\n\n" + std::string(title) + "\n" + CLIOutput::table(rows, {1});
}

}  // namespace

std::string CLIOutput::table(const Rows& rows, const std::set<size_t>& rightAligned)
{
    size_t columns = 0;
    for (const auto& row : rows) columns = std::max(columns, row.size());
    if (columns == 0) return "";
    std::vector<size_t> widths(columns, 0);
    for (const auto& row : rows)
        for (size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], UnicodeText::characterCount(row[k]));

    std::string out;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) out += '\n';
        const auto& row = rows[r];
        for (size_t k = 0; k < row.size(); ++k) {
            if (k > 0) out += "  ";
            const size_t padding = widths[k] - UnicodeText::characterCount(row[k]);
            const bool right = rightAligned.contains(k);
            if (right) out.append(padding, ' ');
            out += row[k];
            if (!right && k + 1 < row.size()) out.append(padding, ' ');
        }
    }
    return out;
}

std::string CLIOutput::listenerTable(const std::vector<CLIListener>& listeners)
{
    Rows rows{{"PORT", "PROTO", "ADDRESS", "PID", "PROCESS"}};
    for (const auto& l : listeners)
        rows.push_back({std::to_string(l.port), UnicodeText::uppercased(l.proto), l.address, std::to_string(l.pid),
                        l.process});
    return table(rows, {0, 3});
}

std::string CLIOutput::statusText(const CLIStatusReport& report)
{
    Rows rows;
    if (const auto& cpu = report.cpu)
        rows.push_back({"CPU", percentOf(cpu->total), "user " + percentOf(cpu->user) + " · system " + percentOf(cpu->system)});
    if (const auto& memory = report.memory) {
        std::string detail = bytes(memory->usedBytes) + " of " + bytes(memory->totalBytes) + " · pressure " + memory->pressure;
        if (memory->swapUsedBytes && *memory->swapUsedBytes != 0) detail += " · swap " + bytes(*memory->swapUsedBytes);
        rows.push_back({"Memory", percentOf(memory->usedFraction), detail});
    }
    if (const auto& network = report.network)
        rows.push_back({"Network", rate(network->inPerSec + network->outPerSec),
                        "↓ " + rate(network->inPerSec) + " · ↑ " + rate(network->outPerSec)});
    if (const auto& disk = report.disk)
        rows.push_back({"Disk", rate(disk->inPerSec + disk->outPerSec),
                        "read " + rate(disk->inPerSec) + " · write " + rate(disk->outPerSec)});
    if (report.gpu) rows.push_back({"GPU", percentOf(*report.gpu), ""});
    rows.push_back({"Thermal", report.thermal, ""});
    if (const auto& battery = report.battery) {
        std::string detail = battery->charging ? "charging" : battery->onPowerAdapter ? "power adapter" : "on battery";
        if (battery->watts) detail += " · " + ZentrolFormat::watts(*battery->watts);
        rows.push_back({"Battery", battery->percent ? std::to_string(*battery->percent) + "%" : std::string(ZentrolFormat::placeholder),
                        detail});
    }
    rows.push_back({"Processes", std::to_string(report.processes),
                    report.restricted > 0 ? std::to_string(report.restricted) + " restricted" : ""});
    return report.health.sentence + "\n\n" + table(rows, {1});
}

std::string CLIOutput::topText(const CLITopReport& report)
{
    if (report.entries.empty()) return "Nothing measurable yet.";
    Rows rows{{"NAME", "PID", "CPU", "MEMORY", "DISK"}};
    for (const auto& e : report.entries) {
        std::string name = e.name;
        if (e.processCount >= 2) name += " (" + std::to_string(e.processCount) + ")";
        rows.push_back({name, e.pid ? std::to_string(*e.pid) : std::string(ZentrolFormat::placeholder),
                        cpuForm(e.cpuPercent), bytes(e.memoryBytes),
                        rate(e.diskReadPerSec.value_or(0) + e.diskWritePerSec.value_or(0))});
    }
    return table(rows, {1, 2, 3, 4});
}

std::string CLIOutput::portText(uint16_t port, const std::vector<CLIListener>& listeners)
{
    if (!listeners.empty()) return listenerTable(listeners);
    return "Nothing of yours is listening on " + std::to_string(port) +
           ". (System services are hidden without admin rights.)";
}

std::string CLIOutput::portsText(const std::vector<CLIListener>& listeners)
{
    return listeners.empty() ? "No listening ports." : listenerTable(listeners);
}

std::string CLIOutput::projectsText(const std::vector<CLIProject>& projects)
{
    if (projects.empty()) return "No dev servers running.";
    std::vector<std::string> blocks;
    for (const auto& project : projects) {
        std::string heading = project.name;
        if (!project.root.empty()) heading += "  " + project.root;
        if (!project.ports.empty()) heading += "  " + portList(project.ports, " ");
        Rows rows;
        for (const auto& p : project.processes)
            rows.push_back({"  " + std::to_string(p.pid), p.name, p.kind, portList(p.ports, " "), cpuForm(p.cpuPercent),
                            bytes(p.memoryBytes)});
        blocks.push_back(heading + "\n" + table(rows, {0, 4, 5}));
    }
    return joined(blocks, "\n\n");
}

std::string CLIOutput::timeText(Date date, const ZonedCalendar& calendar, Date now)
{
    const auto fields = calendar.fields(date);
    if (!fields) return std::string(ZentrolFormat::placeholder);
    const auto today = calendar.fields(now);
    if (today && today->year == fields->year && today->month == fields->month && today->day == fields->day)
        return fmt::format("{:02}:{:02}:{:02}", fields->hour, fields->minute, fields->second);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", fields->year, fields->month, fields->day, fields->hour,
                       fields->minute);
}

std::string CLIOutput::inspectText(const CLIInspectReport& r, const ZonedCalendar& calendar, Date now)
{
    Rows rows{{"Name", r.name},
              {"PID", std::to_string(r.pid) + "  (parent " + std::to_string(r.ppid) + ")"},
              {"User", r.user}};
    if (r.path) rows.push_back({"Path", *r.path});
    if (r.commandLine) rows.push_back({"Command", *r.commandLine});
    if (r.workingDirectory) rows.push_back({"Folder", *r.workingDirectory});
    if (r.started) rows.push_back({"Started", timeText(*r.started, calendar, now)});
    if (r.restricted) {
        rows.push_back({"Usage", "Not visible to Zentrol (another user's or a system process)"});
    } else {
        rows.push_back({"CPU", cpuForm(r.cpuPercent)});
        rows.push_back({"Memory", bytes(r.memoryBytes)});
        rows.push_back({"Threads", r.threads ? std::to_string(*r.threads) : std::string(ZentrolFormat::placeholder)});
    }
    if (r.openFiles) rows.push_back({"Open files", std::to_string(*r.openFiles)});
    if (!r.listeningPorts.empty()) rows.push_back({"Listening", portList(r.listeningPorts, " ")});
    if (r.signature) rows.push_back({"Signature", *r.signature});
    return table(rows, {});
}

std::string CLIOutput::historyText(const CLIHistoryReport& r, const ZonedCalendar& calendar, Date now)
{
    std::string out;
    if (r.kind == "moment") {
        if (!r.sample)
            return "Nothing was recorded near " + timeText(r.from, calendar, now) +
                   ". (History is on in Zentrol ▸ Settings ▸ History?)";
        const CLIHistoryPoint& s = *r.sample;
        out = "At " + timeText(s.date, calendar, now) + ": " + (r.health ? r.health->sentence : "") + "\n";
        out += table({{"CPU", percentOf(s.cpu), "peak " + percentOf(s.cpuPeak)},
                      {"Memory", percentOf(s.memory), "pressure " + s.pressure},
                      {"Network", "↓ " + rate(s.networkInPerSec), "↑ " + rate(s.networkOutPerSec)},
                      {"Disk", "read " + rate(s.diskReadPerSec), "write " + rate(s.diskWritePerSec)}},
                     {});
    } else {
        if (r.samples.empty() && r.topCPU.empty())
            return "Nothing was recorded between " + timeText(r.from, calendar, now) + " and " +
                   timeText(r.to, calendar, now) + ".";
        out = timeText(r.from, calendar, now) + " – " + timeText(r.to, calendar, now) + "\n";
        out += table({{"CPU", "average " + percentOf(r.averageCPU), "peak " + percentOf(r.peakCPU)},
                      {"Memory", "peak " + percentOf(r.peakMemory), ""}},
                     {});
    }
    // Sums of two recorded rates stay doubles; the rate text clamps what no
    // byte count can hold.
    if (!r.topCPU.empty())
        out += section("Busiest (CPU)", r.topCPU, [](const CLIHistoryApp& a) { return cpuForm(a.cpuPercent); });
    if (!r.topMemory.empty())
        out += section("Largest (memory)", r.topMemory, [](const CLIHistoryApp& a) { return bytes(a.memoryBytes); });
    if (!r.topDisk.empty())
        out += section("Disk", r.topDisk,
                       [](const CLIHistoryApp& a) { return rate(a.diskReadPerSec + a.diskWritePerSec); });
    if (!r.topNetwork.empty())
        out += section("Network", r.topNetwork, [](const CLIHistoryApp& a) {
            return "↓ " + rate(a.networkInPerSec) + " ↑ " + rate(a.networkOutPerSec);
        });
    return out;
}

std::string CLIOutput::checkText(const CLICheckReport& r)
{
    std::string out = UnicodeText::uppercased(r.status) + ": " + r.health.sentence;
    for (const auto& b : r.breaches) {
        std::string measurement;
        if (b.rule == "cpu")
            measurement = "CPU " + ZentrolFormat::cpuPercent(b.value) + "% (limit " + ZentrolFormat::cpuPercent(b.threshold) + "%)";
        else if (b.rule == "diskWrite")
            measurement = "writing " + rate(b.value) + " (limit " + rate(b.threshold) + ")";
        else
            measurement = b.rule + " " + roundTripText(b.value);
        out += "\n  " + b.app + " [" + std::to_string(b.pid) + "]: " + measurement;
    }
    if (!r.notChecked.empty()) {
        std::vector<std::string> titles;
        for (const auto& raw : r.notChecked)
            if (auto kind = fromRawValue<AlertKind>(raw)) titles.emplace_back(title(*kind));
        out += "\n  Not checked from one sample: " + joined(titles, ", ");
    }
    return out;
}

}  // namespace zentrol
