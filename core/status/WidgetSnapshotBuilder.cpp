#include "core/status/WidgetSnapshotBuilder.h"

#include <algorithm>
#include <cmath>

#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/common/ZentrolPaths.h"
#include "core/common/StatusLevel.h"
#include "core/status/TileStatus.h"
#include "core/system/ZentrolFormat.h"
#include "core/widget/WidgetSnapshotFile.h"

namespace zentrol {

static_assert(WidgetSnapshotFile::appGroupID.ends_with(ZentrolPaths::appBundleID),
              "the app group is the team identifier and the app's bundle identifier");

namespace {

constexpr double gib = 1073741824.0;

std::optional<double> meterFill(double fraction)
{
    if (!std::isfinite(fraction)) return std::nullopt;
    return std::clamp(fraction, 0.0, 1.0);
}

int64_t level(StatusLevel l) { return rawValue(l); }

StatusLevel diskLevel(uint64_t available, uint64_t total)
{
    const double share = static_cast<double>(available) / static_cast<double>(total);
    if (available < 5'000'000'000ULL || share < 0.05) return StatusLevel::critical;
    if (share < 0.10 && available < 15'000'000'000ULL) return StatusLevel::elevated;
    return StatusLevel::normal;
}

}  // namespace

std::string WidgetSnapshotBuilder::gigabytesText(uint64_t bytes)
{
    if (bytes < (1ULL << 30)) return ZentrolFormat::bytes(bytes);
    return Numeric::fixed(static_cast<double>(bytes) / gib, 1) + " GB";
}

std::string WidgetSnapshotBuilder::wholeGigabytesText(uint64_t bytes)
{
    if (bytes < (1ULL << 30)) return ZentrolFormat::bytes(bytes);
    return std::to_string(Numeric::saturatingUInt64(Numeric::nearest(static_cast<double>(bytes) / gib))) + " GB";
}

ZentrolWidgetSnapshot WidgetSnapshotBuilder::build(const WidgetInputs& in, const std::vector<double>& cpuHistory)
{
    using Metric = ZentrolWidgetSnapshot::Metric;
    std::vector<Metric> metrics;

    if (in.cpu) {
        metrics.push_back({"CPU", ZentrolFormat::percent(*in.cpu), in.coreSummary.value_or("all cores"),
                           level(StatusThresholds::standard(TileKind::cpu).level(*in.cpu)), meterFill(*in.cpu)});
    }
    if (in.memory) {
        const double used = in.memory->usedFraction();
        metrics.push_back({"MEM", gigabytesText(in.memory->usedBytes()),
                           "of " + wholeGigabytesText(in.memory->totalBytes),
                           level(TileStatus::memoryLevel(used, in.pressure)), meterFill(used)});
    }
    if (in.startupVolume && in.startupVolume->totalBytes != 0) {
        const uint64_t total = in.startupVolume->totalBytes;
        const uint64_t available = std::min(in.startupVolume->availableBytes, total);
        metrics.push_back({"DISK", VolumeFormat::bytes(available), "free", level(diskLevel(available, total)),
                           static_cast<double>(total - available) / static_cast<double>(total)});
    }
    if (in.network) {
        const bool inbound = in.network->inPerSec >= in.network->outPerSec;
        const double larger = inbound ? in.network->inPerSec : in.network->outPerSec;
        metrics.push_back({"NET", ZentrolFormat::compactByteRate(larger), inbound ? "in" : "out",
                           level(StatusThresholds::standard(TileKind::network).level(larger)), std::nullopt});
    }
    if (in.gpu) {
        metrics.push_back({"GPU", ZentrolFormat::percent(*in.gpu), "busy",
                           level(StatusThresholds::standard(TileKind::gpu).level(*in.gpu)), meterFill(*in.gpu)});
    }
    metrics.push_back({"TEMP", std::string(title(in.thermal)), "thermal", level(TileStatus::thermalLevel(in.thermal)),
                       std::nullopt});

    std::vector<ZentrolWidgetSnapshot::App> apps;
    for (const WidgetInputs::App& app : in.topApps) {
        if (apps.size() == ZentrolWidgetSnapshot::maxTopApps) break;
        if (!std::isfinite(app.cpuPercent)) continue;
        apps.push_back({UnicodeText::characterPrefix(app.name, maxNameCharacters), std::max(app.cpuPercent, 0.0)});
    }

    return ZentrolWidgetSnapshot(in.date, in.health.sentence, level(in.health.level), std::move(metrics),
                                 std::move(apps), cpuHistory);
}

}  // namespace zentrol
