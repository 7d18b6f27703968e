#include "core/system/VolumeList.h"

#include <algorithm>
#include <set>
#include <string>

#include <unicode/uchar.h>

#include "core/common/Utf8.h"

namespace zentrol {
namespace {

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }

// A run of digits compared by value: fewer significant digits is smaller.
int compareDigitRuns(const std::vector<char32_t>& a, size_t& i, const std::vector<char32_t>& b, size_t& j)
{
    size_t ai = i, bj = j;
    while (ai < a.size() && isDigit(a[ai])) ++ai;
    while (bj < b.size() && isDigit(b[bj])) ++bj;
    size_t as = i, bs = j;
    while (as + 1 < ai && a[as] == '0') ++as;
    while (bs + 1 < bj && b[bs] == '0') ++bs;
    int result = 0;
    if (ai - as != bj - bs) {
        result = ai - as < bj - bs ? -1 : 1;
    } else {
        for (size_t k = 0; k < ai - as && result == 0; ++k)
            if (a[as + k] != b[bs + k]) result = a[as + k] < b[bs + k] ? -1 : 1;
    }
    i = ai;
    j = bj;
    return result;
}

}  // namespace

int VolumeList::compareNames(std::string_view a, std::string_view b)
{
    const auto x = Utf8::decode(a);
    const auto y = Utf8::decode(b);
    size_t i = 0, j = 0;
    while (i < x.size() && j < y.size()) {
        if (isDigit(x[i]) && isDigit(y[j])) {
            if (int c = compareDigitRuns(x, i, y, j)) return c;
            continue;
        }
        const auto cx = u_foldCase(static_cast<UChar32>(x[i]), U_FOLD_CASE_DEFAULT);
        const auto cy = u_foldCase(static_cast<UChar32>(y[j]), U_FOLD_CASE_DEFAULT);
        if (cx != cy) return cx < cy ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < x.size()) return 1;
    if (j < y.size()) return -1;
    return 0;
}

std::vector<VolumeInfo> VolumeList::listed(const std::vector<VolumeInfo>& volumes, bool includeNonLocal)
{
    std::vector<VolumeInfo> kept;
    std::set<std::string_view> paths;
    for (const VolumeInfo& v : volumes) {
        if (v.totalBytes == 0 || !(v.isLocal || includeNonLocal)) continue;
        if (!paths.insert(v.path).second) continue;
        kept.push_back(v);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const VolumeInfo& a, const VolumeInfo& b) {
        if (a.isRoot != b.isRoot) return a.isRoot;
        if (a.isInternal != b.isInternal) return a.isInternal;
        return compareNames(a.name, b.name) < 0;
    });
    return kept;
}

std::optional<VolumeInfo> VolumeList::startupVolume(const std::vector<VolumeInfo>& volumes)
{
    auto it = std::find_if(volumes.begin(), volumes.end(), [](const VolumeInfo& v) { return v.isRoot; });
    if (it == volumes.end()) it = std::find_if(volumes.begin(), volumes.end(), [](const VolumeInfo& v) { return v.isInternal; });
    if (it == volumes.end()) return std::nullopt;
    return *it;
}

bool VolumeRefresh::isDue(std::optional<Date> lastRefresh, Date now)
{
    if (!lastRefresh) return true;
    const double elapsed = now - *lastRefresh;
    return elapsed >= minimumInterval || elapsed < 0;
}

StatusLevel FreeSpaceStatus::level(const std::optional<VolumeInfo>& volume)
{
    if (!volume || volume->totalBytes == 0) return StatusLevel::normal;
    if (volume->availableBytes < criticalFreeBytes) return StatusLevel::critical;
    const double fraction = static_cast<double>(volume->availableBytes) / static_cast<double>(volume->totalBytes);
    if (fraction < 0.05) return StatusLevel::critical;
    if (fraction < 0.10 && volume->availableBytes < warningFreeBytes) return StatusLevel::elevated;
    return StatusLevel::normal;
}

}  // namespace zentrol
