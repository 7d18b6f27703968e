#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/history/TimelineOffender.h"
#include "core/history/TimelineSample.h"

namespace zentrol {

// The byte layout of the history file: the magic "ZNTLTL01", then tagged
// little-endian records (tag byte, 16-bit payload length, payload). Bytes
// travel as std::string, as AtomicFile reads and writes them.
struct TimelineCodec {
    static constexpr std::string_view magic{"ZNTLTL01", 8};
    static constexpr uint8_t sampleTag = 1;
    static constexpr uint8_t legacyOffendersTag = 2;  // no network rates; read, never written
    static constexpr uint8_t offendersTag = 3;
    static constexpr size_t sampleRecordSize = 53;
    static constexpr size_t maxOffendersPerSnapshot = 255;

    struct Decoded {
        std::vector<TimelineSample> samples;
        std::vector<TimelineOffenderSnapshot> offenders;
        size_t validLength = 0;  // leading bytes that form a sound file
        bool hasValidHeader = false;
    };

    static std::string record(uint8_t tag, std::string_view payload);
    static std::string encodeSample(const TimelineSample& sample);
    static std::string encodeOffenders(const TimelineOffenderSnapshot& snapshot);
    // The same records appended to a buffer, for whole-file writes.
    static void appendSample(std::string& out, const TimelineSample& sample);
    static void appendOffenders(std::string& out, const TimelineOffenderSnapshot& snapshot);
    // The encoded size of one snapshot's record.
    static size_t offendersRecordSize(const TimelineOffenderSnapshot& snapshot);

    static Decoded decode(std::string_view bytes);
    // Where the sound part of a file ends (0 without the magic), without
    // decoding the records.
    static size_t validLength(std::string_view bytes);

    // The name cut to whole characters (grapheme clusters) within 48 UTF-8
    // bytes; invalid UTF-8 is first repaired with U+FFFD.
    static std::string clippedName(std::string_view name);
};

}  // namespace zentrol
