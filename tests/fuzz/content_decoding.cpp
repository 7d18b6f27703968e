// Content decoding: whatever the body, the decoded bytes never pass the cap,
// are marked cut only when they reach it, and a larger cap begins with the
// same bytes.
#include "core/traffic/ContentDecoding.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const std::string_view encodings[] = {"gzip", "x-gzip", "deflate", " GZIP ", "br", ""};
    const std::string_view encoding = encodings[data[0] % 6];
    const size_t cap = (data[0] >> 3) * 97;  // 0 … 3007 bytes
    const std::string_view body = fuzz::text(data + 1, size - 1);

    const auto small = ContentDecoding::decode(body, encoding, cap);
    const auto large = ContentDecoding::decode(body, encoding, 1 << 20);
    if (small) {
        FUZZ_CHECK(small->bytes.size() <= cap);
        if (small->cut) FUZZ_CHECK(small->bytes.size() == cap);
        // A cut body may stop before damage that a larger cap reaches.
        if (!small->cut) FUZZ_CHECK(large && *large == *small);
        if (large) FUZZ_CHECK(large->bytes.substr(0, small->bytes.size()) == small->bytes);
    }
    if (large) FUZZ_CHECK(large->bytes.size() <= (1u << 20));

    const auto raw = ContentDecoding::inflate(body, cap);
    if (raw) FUZZ_CHECK(raw->bytes.size() <= cap);
    if (const auto payload = ContentDecoding::gzipPayload(body)) {
        FUZZ_CHECK(payload->data() >= body.data());
        FUZZ_CHECK(payload->data() + payload->size() <= body.data() + body.size());
    }
    const auto deflate = ContentDecoding::deflatePayload(body);
    FUZZ_CHECK(deflate.data() >= body.data() && deflate.data() + deflate.size() <= body.data() + body.size());
    return 0;
}
