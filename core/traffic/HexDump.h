#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

// The classic 16-bytes-a-line dump: offset, hex in two groups of eight, and
// the printable ASCII between bars.
struct HexDump {
    static constexpr int64_t viewerLimit = 65536;

    // Lines for the first `limit` bytes, then "… N more bytes" when cut.
    static std::vector<std::string> lines(std::string_view bytes, int64_t limit);
};

}  // namespace zentrol
