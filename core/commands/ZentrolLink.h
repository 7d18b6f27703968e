#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/commands/PaletteDestination.h"
#include "core/common/Date.h"

namespace zentrol {

// A "zentrol:" link, decoded: open a section (optionally selecting a
// process), show who uses a port, replay a past moment, or open the palette
// with a query typed (never run). Links come from outside, so parsing only
// validates and decodes.
class ZentrolLink {
public:
    static constexpr std::string_view scheme = "zentrol";
    static constexpr size_t maxQueryCharacters = 200;

    struct Open {
        std::optional<PaletteDestination> destination;
        std::optional<int32_t> pid;
        friend bool operator==(const Open&, const Open&) = default;
    };
    struct Port {
        uint16_t number = 0;
        friend bool operator==(const Port&, const Port&) = default;
    };
    struct Replay {
        Date date;
        friend bool operator==(const Replay&, const Replay&) = default;
    };
    struct Palette {
        std::string query;
        friend bool operator==(const Palette&, const Palette&) = default;
    };
    using Value = std::variant<Open, Port, Replay, Palette>;

    static ZentrolLink open(std::optional<PaletteDestination> destination, std::optional<int32_t> pid)
    {
        return ZentrolLink(Open{destination, pid});
    }
    static ZentrolLink port(uint16_t number) { return ZentrolLink(Port{number}); }
    static ZentrolLink replay(Date date) { return ZentrolLink(Replay{date}); }
    static ZentrolLink palette(std::string query) { return ZentrolLink(Palette{std::move(query)}); }

    // Nothing for any text that is not a valid link. A replay time is read
    // relative to `now` in `timeZoneID` (an IANA identifier).
    static std::optional<ZentrolLink> parse(std::string_view url, Date now, std::string_view timeZoneID);

    // "zentrol://open?section=timeline&pid=812", "zentrol://port/8080",
    // "zentrol://replay?at=2024-05-01T10:30:00Z", "zentrol://palette?q=kill%20node";
    // nothing for a replay date that cannot be written.
    std::optional<std::string> url() const;

    const Value& value() const { return value_; }

    friend bool operator==(const ZentrolLink&, const ZentrolLink&) = default;

private:
    explicit ZentrolLink(Value value) : value_(std::move(value)) {}
    Value value_;
};

}  // namespace zentrol
