#include "platform/linux/LogindInhibitor.h"

#include <limits>
#include <string_view>

namespace zentrol {
namespace {

bool blocks(std::string_view what, std::string_view kind)
{
    while (!what.empty()) {
        const size_t colon = what.find(':');
        if (what.substr(0, colon) == kind) return true;
        if (colon == std::string_view::npos) break;
        what.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

std::map<int32_t, std::vector<PlistValue::Dictionary>> LogindInhibitor::assertionTable(
    const std::vector<LogindInhibitor>& inhibitors)
{
    std::map<int32_t, std::vector<PlistValue::Dictionary>> table;
    for (const LogindInhibitor& i : inhibitors) {
        const char* type = blocks(i.what, "idle") ? "PreventUserIdleDisplaySleep"
                           : blocks(i.what, "sleep") ? "PreventUserIdleSystemSleep"
                                                     : nullptr;
        if (!type) continue;
        // A pid beyond the signed range names no process we could show.
        const int32_t pid = i.pid > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? 0 : static_cast<int32_t>(i.pid);
        PlistValue::Dictionary d;
        d["AssertType"] = PlistValue::string(type);
        d["AssertLevel"] = PlistValue::integer(i.mode == "delay" ? 0 : 255);
        d["AssertName"] = PlistValue::string(i.why.empty() ? i.who : i.why);
        table[pid].push_back(std::move(d));
    }
    return table;
}

}  // namespace zentrol
