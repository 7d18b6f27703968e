#include "core/system/DriveHealth.h"

#include <algorithm>

#include "core/common/AsciiText.h"
#include "core/common/Numeric.h"
#include "core/system/VolumeInfo.h"

namespace zentrol {
namespace {

std::string lowered(const std::optional<std::string>& s) { return AsciiText::lowercased(s.value_or("")); }

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

std::vector<std::string> nvmeReasons(const NVMeHealth& n)
{
    std::vector<std::string> out;
    if (n.availableSpare && n.availableSpareThreshold && *n.availableSpareThreshold >= 1) {
        const int64_t spare = *n.availableSpare;
        const int64_t threshold = *n.availableSpareThreshold;
        if (spare < threshold)
            out.push_back("Spare blocks are below the safe threshold.");
        else if (spare < std::min<int64_t>(threshold + 10, 100))
            out.push_back("Spare blocks are running low (" + std::to_string(spare) + "%).");
    }
    if (n.percentageUsed && *n.percentageUsed >= 90)
        out.push_back(std::to_string(*n.percentageUsed) + "% of rated endurance is used.");
    if (n.mediaErrors && *n.mediaErrors != 0)
        out.push_back(std::to_string(*n.mediaErrors) + " media " + (*n.mediaErrors == 1 ? "error" : "errors") + " recorded.");
    return out;
}

}  // namespace

bool NVMeHealth::isEmpty() const
{
    return !percentageUsed && !availableSpare && !availableSpareThreshold && !temperatureCelsius && !dataReadBytes &&
           !dataWrittenBytes && !powerOnHours && !powerCycles && !unsafeShutdowns && !mediaErrors;
}

DriveHealthLevel DriveHealthRules::level(const std::optional<std::string>& smartStatus, const std::optional<NVMeHealth>& nvme)
{
    const std::string status = lowered(smartStatus);
    if (contains(status, "fail")) return DriveHealthLevel::failing;
    if (nvme && nvme->availableSpare && nvme->availableSpareThreshold && *nvme->availableSpareThreshold > 0 &&
        *nvme->availableSpare < *nvme->availableSpareThreshold)
        return DriveHealthLevel::failing;
    if (nvme && !nvmeReasons(*nvme).empty()) return DriveHealthLevel::warning;
    if (contains(status, "verified")) return DriveHealthLevel::verified;
    if (nvme && !nvme->isEmpty()) return DriveHealthLevel::verified;
    return DriveHealthLevel::notReported;
}

std::vector<std::string> DriveHealthRules::reasons(const std::optional<std::string>& smartStatus,
                                                   const std::optional<NVMeHealth>& nvme)
{
    std::vector<std::string> out;
    if (smartStatus && contains(lowered(smartStatus), "fail")) out.push_back("S.M.A.R.T. reports the drive is failing.");
    if (nvme) {
        auto more = nvmeReasons(*nvme);
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return out;
}

std::string DriveHealth::displayName() const
{
    // White space other than line breaks.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    size_t start = 0, end = model.size();
    while (start < end && blank(model[start])) ++start;
    while (end > start && blank(model[end - 1])) --end;
    if (end > start) return model.substr(start, end - start);
    return isInternal ? "Internal Drive" : "External Drive";
}

std::string DriveHealthFormat::percentText(std::optional<int64_t> percent)
{
    return percent ? std::to_string(*percent) + "%" : std::string("—");
}

std::string DriveHealthFormat::hoursText(std::optional<uint64_t> hours)
{
    if (!hours) return "—";
    if (*hours < 48) return std::to_string(*hours) + " h";
    const double days = static_cast<double>(*hours) / 24;
    if (days < 365) return Numeric::fixed(Numeric::nearest(days), 0) + " d";
    return Numeric::fixed(days / 365, 1) + " y";
}

std::string DriveHealthFormat::bytesText(std::optional<uint64_t> bytes) { return VolumeFormat::bytes(bytes); }

}  // namespace zentrol
