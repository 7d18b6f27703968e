#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/common/Date.h"

namespace zentrol {

// Per-minute averages of a reading (the widget's hour of CPU). After a gap
// of more than ten minutes the history starts over.
struct MinuteSeries {
    std::vector<double> points;   // finished minutes, oldest first, at most `capacity`
    std::optional<int64_t> minute;  // the minute being collected, in minutes since 1970
    double sum = 0;
    int64_t count = 0;
    int64_t capacity = 0;

    explicit MinuteSeries(int64_t capacity = 60) : capacity(capacity < 0 ? 0 : capacity) {}

    // A reading that is not finite is ignored.
    void add(double value, Date date);
    // The finished minutes and the one in progress, the last `capacity` of them.
    std::vector<double> values() const;

    friend bool operator==(const MinuteSeries&, const MinuteSeries&) = default;

private:
    void closeMinute();
};

}  // namespace zentrol
