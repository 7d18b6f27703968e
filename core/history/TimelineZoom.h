#pragma once

#include <array>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// The chart windows of the timeline and how many buckets each is drawn with.
enum class TimelineZoom { hour, day, week, month };

constexpr std::string_view rawValue(TimelineZoom zoom)
{
    switch (zoom) {
    case TimelineZoom::hour: return "hour";
    case TimelineZoom::day: return "day";
    case TimelineZoom::week: return "week";
    case TimelineZoom::month: return "month";
    }
    return "hour";
}

template <>
struct EnumCases<TimelineZoom> {
    static constexpr std::array all{TimelineZoom::hour, TimelineZoom::day, TimelineZoom::week, TimelineZoom::month};
};

constexpr double seconds(TimelineZoom zoom)
{
    switch (zoom) {
    case TimelineZoom::hour: return 3600;
    case TimelineZoom::day: return 86400;
    case TimelineZoom::week: return 604800;
    case TimelineZoom::month: return 2592000;
    }
    return 3600;
}

constexpr int bucketCount(TimelineZoom zoom)
{
    switch (zoom) {
    case TimelineZoom::hour: return 360;
    case TimelineZoom::day: return 288;
    case TimelineZoom::week: return 336;
    case TimelineZoom::month: return 360;
    }
    return 360;
}

constexpr std::string_view label(TimelineZoom zoom)
{
    switch (zoom) {
    case TimelineZoom::hour: return "1 h";
    case TimelineZoom::day: return "24 h";
    case TimelineZoom::week: return "7 d";
    case TimelineZoom::month: return "30 d";
    }
    return "1 h";
}

}  // namespace zentrol
