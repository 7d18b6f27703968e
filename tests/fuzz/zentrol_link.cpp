// "zentrol:" links and typed times, both from outside: a link that reads
// writes out as a link that reads back the same, a palette query keeps its
// limit, and the time parser gives only finite moments.
#include <cmath>

#include "core/commands/ZentrolLink.h"
#include "core/commands/ZentrolTimeParser.h"
#include "core/common/Utf8.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const std::string_view zones[] = {"UTC", "America/New_York", "Europe/Berlin", "Asia/Kolkata",
                                             "Australia/Lord_Howe", "Pacific/Chatham", "Not/AZone", ""};
    const std::string_view zone = zones[data[0] % 8];
    const bool asLink = data[0] & 8;
    const std::string_view text = fuzz::text(data + 1, size - 1);
    const Date now = Date::fromTimeIntervalSince1970(1714559400.25);  // 2024-05-01 10:30:00.25 UTC

    if (const auto moment = ZentrolTimeParser::parse(text, now, zone))
        FUZZ_CHECK(std::isfinite(moment->timeIntervalSince1970()));

    const std::string url = asLink ? std::string(text) : "zentrol://" + std::string(text);
    const auto link = ZentrolLink::parse(url, now, zone);
    if (!link) return 0;
    if (const auto* palette = std::get_if<ZentrolLink::Palette>(&link->value())) {
        FUZZ_CHECK(Utf8::isValid(palette->query));
        FUZZ_CHECK(palette->query.size() <= ZentrolLink::maxQueryCharacters * 4);
    }
    if (const auto* replay = std::get_if<ZentrolLink::Replay>(&link->value()))
        FUZZ_CHECK(std::isfinite(replay->date.timeIntervalSince1970()));
    const auto written = link->url();
    if (!written) {
        FUZZ_CHECK(std::holds_alternative<ZentrolLink::Replay>(link->value()));
        return 0;
    }
    const auto again = ZentrolLink::parse(*written, now, zone);
    FUZZ_CHECK(again.has_value());
    if (const auto* replay = std::get_if<ZentrolLink::Replay>(&link->value())) {
        // Written to the second.
        const auto* back = std::get_if<ZentrolLink::Replay>(&again->value());
        FUZZ_CHECK(back);
        FUZZ_CHECK(std::fabs(back->date.timeIntervalSince1970() - replay->date.timeIntervalSince1970()) < 1);
    } else {
        FUZZ_CHECK(*again == *link);
    }
    FUZZ_CHECK(again->url() == written);
    return 0;
}
