#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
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

    // A history file handed over in pieces of any size, as it is read:
    // each record goes to `sample` or `offenders` once it is whole, and no
    // more than one record's bytes (at most 65,538) are held between
    // pieces. Either handler may be empty, to find where the sound part ends.
    class Reader {
    public:
        struct Handlers {
            std::function<void(TimelineSample&&)> sample;
            std::function<void(TimelineOffenderSnapshot&&)> offenders;
        };
        explicit Reader(Handlers handlers = {});
        // False once no later byte can be read (the file has no magic).
        bool add(std::string_view piece);

        bool hasValidHeader() const { return header_; }
        // The bytes handed over, and how many of them form a sound file:
        // the magic and every whole record (0 without the magic).
        uint64_t length() const { return length_; }
        uint64_t validLength() const { return header_ ? length_ - pending_.size() : 0; }
        // Fewer bytes than the magic, and each one the magic's: a file
        // whose creation was cut short.
        bool isTornCreation() const;

    private:
        Handlers handlers_;
        std::string pending_;  // the magic or a record not yet whole
        uint64_t length_ = 0;
        bool header_ = false;
        bool refused_ = false;
    };

    static Decoded decode(std::string_view bytes);
    // Where the sound part of a file ends (0 without the magic), without
    // decoding the records.
    static size_t validLength(std::string_view bytes);

    // The name cut to whole characters (grapheme clusters) within 48 UTF-8
    // bytes; invalid UTF-8 is first repaired with U+FFFD.
    static std::string clippedName(std::string_view name);
};

}  // namespace zentrol
