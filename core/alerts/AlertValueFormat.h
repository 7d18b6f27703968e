#pragma once

#include <string>

namespace zentrol {

// Words and texts for readings that are codes or large byte counts.
struct AlertValueFormat {
    // 0 "Nominal", 1 "Fair", 2 "Serious", 3 "Critical"; other levels "Serious".
    static std::string thermal(double level);
    // 1 "Normal", 4 "Critical"; every other number "Warning".
    static std::string pressure(double number);
    // Decimal gigabytes: "12.3 GB" below 100 GB, "1500 GB" from 100 GB on.
    static std::string gigabytes(double bytes);
};

}  // namespace zentrol
