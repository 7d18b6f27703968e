#include "core/alerts/OptimizeOutcome.h"

#include <algorithm>

#include "core/system/ZentrolFormat.h"

namespace zentrol {

std::string OptimizeOutcome::text() const
{
    using Kind = Status::Kind;
    switch (status.kind) {
    case Kind::done:
        switch (kind) {
        case OptimizeActionKind::quitIdleApp:
        case OptimizeActionKind::quitOrphanedHelpers: return "Quit " + name;
        case OptimizeActionKind::pauseRunaway: return "Paused " + name;
        case OptimizeActionKind::purgeMemory: return "Freed inactive memory";
        }
        return "";
    case Kind::stillRunning: return name + " is still open (it may be asking to save)";
    case Kind::cancelled: return name + ": cancelled";
    case Kind::failed: return name + ": " + status.reason;
    }
    return "";
}

std::string OptimizeSummary::memoryLine(const std::optional<MemoryMeasurement>& before,
                                        const std::optional<MemoryMeasurement>& after)
{
    if (!before || !after) return "Memory wasn't measured.";
    const std::string change =
        "Memory used " + ZentrolFormat::bytes(before->usedBytes) + " → " + ZentrolFormat::bytes(after->usedBytes);
    if (after->usedBytes < before->usedBytes)
        return change + " (" + ZentrolFormat::bytes(before->usedBytes - after->usedBytes) + " less)";
    return change + ": no measurable drop yet. macOS often keeps freed memory as cache.";
}

std::optional<std::string> OptimizeSummary::compressedLine(const std::optional<MemoryMeasurement>& before,
                                                           const std::optional<MemoryMeasurement>& after)
{
    if (!before || !after || before->compressedBytes == after->compressedBytes) return std::nullopt;
    return "Compressed " + ZentrolFormat::bytes(before->compressedBytes) + " → " + ZentrolFormat::bytes(after->compressedBytes);
}

std::string OptimizeSummary::actionsLine(const std::vector<OptimizeOutcome>& outcomes)
{
    if (outcomes.empty()) return "Nothing was changed.";
    const auto done = std::count_if(outcomes.begin(), outcomes.end(),
                                    [](const OptimizeOutcome& o) { return o.status.kind == OptimizeOutcome::Status::Kind::done; });
    const auto total = static_cast<std::ptrdiff_t>(outcomes.size());
    if (done == total) return done == 1 ? "1 action done." : std::to_string(done) + " actions done.";
    return std::to_string(done) + " of " + std::to_string(total) + " actions done.";
}

}  // namespace zentrol
