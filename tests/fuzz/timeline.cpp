// The history file decoder: the valid length it reports is the one the
// quick scan finds and covers exactly the records it decoded, and writing
// the decoded records again is stable.
#include "core/history/TimelineCodec.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

namespace {

std::string encode(const TimelineCodec::Decoded& decoded)
{
    std::string out(TimelineCodec::magic);
    for (const auto& sample : decoded.samples) TimelineCodec::appendSample(out, sample);
    for (const auto& snapshot : decoded.offenders) TimelineCodec::appendOffenders(out, snapshot);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Most inputs start with the magic, so the records get the attention.
    std::string bytes = fuzz::text(data, size).starts_with("!")
                            ? std::string(fuzz::text(data + 1, size - 1))
                            : std::string(TimelineCodec::magic) + std::string(fuzz::text(data, size));
    const auto decoded = TimelineCodec::decode(bytes);
    FUZZ_CHECK(decoded.validLength <= bytes.size());
    FUZZ_CHECK(decoded.validLength == TimelineCodec::validLength(bytes));
    if (!decoded.hasValidHeader) {
        FUZZ_CHECK(decoded.validLength == 0);
        FUZZ_CHECK(decoded.samples.empty() && decoded.offenders.empty());
        return 0;
    }

    // The sound part alone decodes to the same records.
    const auto sound = TimelineCodec::decode(std::string_view(bytes).substr(0, decoded.validLength));
    FUZZ_CHECK(sound.validLength == decoded.validLength);
    FUZZ_CHECK(sound.samples.size() == decoded.samples.size());
    FUZZ_CHECK(sound.offenders.size() == decoded.offenders.size());

    const std::string first = encode(decoded);
    const auto again = TimelineCodec::decode(first);
    FUZZ_CHECK(again.validLength == first.size());
    FUZZ_CHECK(again.samples.size() == decoded.samples.size());
    FUZZ_CHECK(again.offenders.size() == decoded.offenders.size());
    FUZZ_CHECK(encode(again) == first);
    for (const auto& snapshot : decoded.offenders) {
        FUZZ_CHECK(snapshot.offenders.size() <= TimelineCodec::maxOffendersPerSnapshot);
        FUZZ_CHECK(TimelineCodec::encodeOffenders(snapshot).size() == TimelineCodec::offendersRecordSize(snapshot));
        for (const auto& offender : snapshot.offenders) FUZZ_CHECK(offender.name.size() <= TimelineOffender::maxNameBytes);
    }
    return 0;
}
