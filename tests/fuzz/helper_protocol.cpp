// What the app and the privileged helper read from each other: the framed
// byte stream, request and reply messages, and the "ZNT1" task-counter data.
// Whatever decodes encodes to the very same bytes, and frames come out the
// same whatever pieces the stream arrives in.
#include <algorithm>
#include <vector>

#include "core/process/HelperProtocol.h"
#include "core/process/HelperTaskInfoCodec.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

namespace {

struct Frames {
    std::vector<std::vector<uint8_t>> messages;
    bool broken = false;
};

Frames readFrames(std::span<const uint8_t> bytes, size_t piece)
{
    HelperFrameReader reader;
    Frames out;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        reader.append(bytes.subspan(at, std::min(piece, bytes.size() - at)));
        while (auto message = reader.next()) {
            FUZZ_CHECK(message->size() >= HelperProtocol::headerSize);
            FUZZ_CHECK(message->size() <= HelperProtocol::maxMessageSize);
            out.messages.push_back(std::move(*message));
        }
    }
    out.broken = reader.broken();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        if (const auto tasks = HelperTaskInfoCodec::decode(bytes)) {
            FUZZ_CHECK(tasks->size() <= HelperTaskInfoCodec::maxCount);
            // A record's flag byte only counts bit 0, and a record without
            // the usage part ignores what its bytes hold: encoding gives the
            // reply back with those bytes as a helper writes them.
            std::vector<uint8_t> canonical(bytes.begin(), bytes.end());
            for (size_t r = HelperTaskInfoCodec::headerSize; r < canonical.size(); r += HelperTaskInfoCodec::recordSize) {
                canonical[r + 24] &= 0x01;
                if (canonical[r + 24] == 0)
                    std::fill(canonical.begin() + static_cast<ptrdiff_t>(r + 25),
                              canonical.begin() + static_cast<ptrdiff_t>(r + HelperTaskInfoCodec::recordSize), 0);
            }
            const auto encoded = HelperTaskInfoCodec::encode(*tasks);
            FUZZ_CHECK(encoded == canonical);
            FUZZ_CHECK(HelperTaskInfoCodec::decode(encoded) == tasks);
        }
        break;
    case 1:
        if (const auto request = HelperRequest::decode(bytes)) {
            const auto encoded = request->encode();
            FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end()));
            FUZZ_CHECK(HelperRequest::decode(encoded) == request);
        }
        break;
    case 2:
        if (const auto reply = HelperReply::decode(bytes)) {
            const auto encoded = reply->encode();
            FUZZ_CHECK(std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end()));
            FUZZ_CHECK(HelperReply::decode(encoded) == reply);
        }
        break;
    case 3: {
        const Frames whole = readFrames(bytes, bytes.size() + 1);
        for (size_t piece : {size_t{1}, size_t{3}, size_t{7}}) {
            const Frames pieces = readFrames(bytes, piece);
            FUZZ_CHECK(pieces.messages == whole.messages);
            FUZZ_CHECK(pieces.broken == whole.broken);
        }
        // Each message framed again gives back the stream it came from.
        std::vector<uint8_t> again;
        for (const auto& message : whole.messages) {
            const auto framed = HelperProtocol::frame(message);
            again.insert(again.end(), framed.begin(), framed.end());
        }
        FUZZ_CHECK(again.size() <= bytes.size());
        FUZZ_CHECK(std::equal(again.begin(), again.end(), bytes.begin()));
        break;
    }
    }
    return 0;
}
