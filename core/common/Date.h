#pragma once

#include <cmath>
#include <compare>

namespace zentrol {

// An instant on the wall clock, in seconds since 1970-01-01 00:00:00 UTC with
// a fraction. Stored forms that count from 2001-01-01 convert at the edge.
class Date {
public:
    static constexpr double referenceDateOffset = 978307200.0;  // 2001-01-01 in Unix seconds

    constexpr Date() = default;
    static constexpr Date fromTimeIntervalSince1970(double seconds) { return Date(seconds); }
    static constexpr Date fromTimeIntervalSinceReferenceDate(double seconds)
    {
        return Date(seconds + referenceDateOffset);
    }

    constexpr double timeIntervalSince1970() const { return seconds_; }
    constexpr double timeIntervalSinceReferenceDate() const { return seconds_ - referenceDateOffset; }
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }

    friend constexpr bool operator==(Date a, Date b) { return a.seconds_ == b.seconds_; }
    friend constexpr std::partial_ordering operator<=>(Date a, Date b) { return a.seconds_ <=> b.seconds_; }
    friend constexpr double operator-(Date a, Date b) { return a.seconds_ - b.seconds_; }
    friend constexpr Date operator+(Date a, double seconds) { return Date(a.seconds_ + seconds); }

private:
    constexpr explicit Date(double seconds) : seconds_(seconds) {}
    double seconds_ = 0;
};

}  // namespace zentrol
