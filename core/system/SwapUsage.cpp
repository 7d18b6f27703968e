#include "core/system/SwapUsage.h"

#include <algorithm>

#include "core/system/ZentrolFormat.h"

namespace zentrol {

double SwapUsage::usedFraction() const
{
    if (totalBytes == 0) return 0;
    return std::min(static_cast<double>(usedBytes) / static_cast<double>(totalBytes), 1.0);
}

std::string SwapUsage::text() const
{
    if (usedBytes == 0) return "None";
    return ZentrolFormat::bytes(usedBytes) + " of " + ZentrolFormat::bytes(totalBytes);
}

}  // namespace zentrol
