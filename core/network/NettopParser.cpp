#include "core/network/NettopParser.h"

#include <algorithm>
#include <unordered_map>

#include "core/common/AsciiText.h"
#include "core/common/DecimalText.h"
#include "core/common/TextSplit.h"
#include "core/common/UnicodeText.h"
#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {

const std::vector<std::string>& NettopParser::arguments()
{
    static const std::vector<std::string> args{"-P", "-L", "1", "-x", "-n", "-J", "bytes_in,bytes_out"};
    return args;
}

std::optional<std::pair<std::string, int32_t>> NettopParser::processNameAndPID(std::string_view field)
{
    const size_t dot = field.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view name = field.substr(0, dot);
    const std::string_view pidText = field.substr(dot + 1);
    if (pidText.empty()) return std::nullopt;
    const auto pid = DecimalText::parse<int32_t>(pidText);
    if (!pid || *pid < 0 || name.empty()) return std::nullopt;
    return std::pair{std::string(name), *pid};
}

std::vector<ProcessNetworkCounters> NettopParser::parse(std::string_view text)
{
    struct Columns {
        size_t process = 0, bytesIn = 0, bytesOut = 0;
    };
    std::optional<Columns> columns;
    std::vector<ProcessNetworkCounters> records;
    std::unordered_map<int32_t, size_t> indexByPid;

    for (const auto line : ToolOutputLines::split(text)) {
        auto fields = TextSplit::split(line, ",", TextSplit::Empty::keep);
        for (auto& f : fields) f = UnicodeText::trimmingHorizontalSpace(f);

        const auto in = std::find(fields.begin(), fields.end(), "bytes_in");
        const auto out = std::find(fields.begin(), fields.end(), "bytes_out");
        if (in != fields.end() && out != fields.end()) {
            Columns c{0, static_cast<size_t>(in - fields.begin()), static_cast<size_t>(out - fields.begin())};
            for (size_t i = 0; i < fields.size(); ++i) {
                const std::string lower = AsciiText::lowercased(fields[i]);
                if (lower != "time" && lower != "bytes_in" && lower != "bytes_out" && lower != "interface" &&
                    lower != "state") {
                    c.process = i;
                    break;
                }
            }
            columns = c;
            continue;
        }
        if (!columns || fields.size() <= std::max({columns->process, columns->bytesIn, columns->bytesOut})) continue;

        const auto process = processNameAndPID(fields[columns->process]);
        if (!process) continue;
        const auto bytesIn = DecimalText::parse<uint64_t>(fields[columns->bytesIn]);
        const auto bytesOut = DecimalText::parse<uint64_t>(fields[columns->bytesOut]);
        if (!bytesIn || !bytesOut) continue;

        const auto [it, inserted] = indexByPid.try_emplace(process->second, records.size());
        if (inserted) {
            records.push_back({process->second, process->first, *bytesIn, *bytesOut});
        } else {
            records[it->second].bytesIn += *bytesIn;
            records[it->second].bytesOut += *bytesOut;
        }
    }
    return records;
}

}  // namespace zentrol
