#include <gtest/gtest.h>

#include "core/traffic/BodyKind.h"
#include "core/traffic/ContentDecoding.h"
#include "core/traffic/HexDump.h"
#include "tests/support/Deflated.h"

namespace zentrol {
namespace {

using test::deflated;

using namespace std::string_literals;

struct KindCase {
    const char* name;
    std::optional<std::string> contentType;
    std::string body;
    BodyKind kind;
    friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
};

class BodyKinds : public testing::TestWithParam<KindCase> {};

TEST_P(BodyKinds, Classify)
{
    const auto& c = GetParam();
    const std::optional<std::string_view> type = c.contentType ? std::optional<std::string_view>(*c.contentType) : std::nullopt;
    EXPECT_EQ(rawValue(classifyBody(type, c.body)), rawValue(c.kind));
}

const std::string readableText = "plain words and numbers 12345\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyKinds,
    testing::Values(
        KindCase{"emptyImage", "image/png", "", BodyKind::empty},
        KindCase{"multipartAnyCase", "Multipart/Form-Data; boundary=x", "--x", BodyKind::multipart},
        KindCase{"form", "application/x-www-form-urlencoded", "a=1", BodyKind::form},
        KindCase{"svgIsText", "image/svg+xml", "<svg/>", BodyKind::text},
        KindCase{"pngIsImage", "image/png", "\x89PNG\0\0"s, BodyKind::image},
        KindCase{"problemJSONWithoutParsing", "application/problem+json", "not json", BodyKind::json},
        KindCase{"untypedJSON", std::nullopt, "[1,2]", BodyKind::json},
        KindCase{"untypedBrokenJSON", std::nullopt, "[1,2", BodyKind::text},
        KindCase{"plainTextJSON", "text/plain; charset=utf-8", R"({"a":1})", BodyKind::json},
        KindCase{"htmlWithJSONBody", "text/html", R"({"a":1})", BodyKind::text},
        KindCase{"javascript", "application/javascript", "x()", BodyKind::text},
        KindCase{"xml", "application/soap+xml", "<a/>", BodyKind::text},
        KindCase{"octetStreamSniffedText", "application/octet-stream", "hello", BodyKind::text},
        KindCase{"zeroByteInWindow", std::nullopt, std::string(4000, 'a') + '\0' + "tail", BodyKind::binary},
        KindCase{"zeroByteAfterWindow", std::nullopt, std::string(4096, 'a') + '\0', BodyKind::text},
        KindCase{"invalidUTF8", "application/octet-stream", "ab\xFF\xFE", BodyKind::binary},
        KindCase{"characterCutByWindow", std::nullopt, std::string(4095, 'a') + "\u00e9" + readableText, BodyKind::text},
        KindCase{"brokenCharacterAtWindow", std::nullopt, std::string(4095, 'a') + "\xC3" + "x", BodyKind::binary}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BodyKind, RawValues)
{
    for (const BodyKind kind : EnumCases<BodyKind>::all) EXPECT_EQ(fromRawValue<BodyKind>(rawValue(kind)), kind);
    EXPECT_EQ(fromRawValue<BodyKind>("JSON"), std::nullopt);
}

TEST(HexDump, Lines)
{
    const std::string bytes = "Hello, world!\n\x00\x01\xff\x41"s;
    EXPECT_EQ(HexDump::lines(bytes, HexDump::viewerLimit),
              (std::vector<std::string>{"00000000  48 65 6c 6c 6f 2c 20 77  6f 72 6c 64 21 0a 00 01  |Hello, world!...|",
                                        "00000010  ff 41" + std::string(45, ' ') + "|.A|"}));

    std::string counting;
    for (int k = 0; k < 40; ++k) counting.push_back(static_cast<char>(k));
    const auto cut = HexDump::lines(counting, 20);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[1], "00000010  10 11 12 13" + std::string(39, ' ') + "|....|");
    EXPECT_EQ(cut[2], "… 20 more bytes");
    EXPECT_TRUE(HexDump::lines("", 100).empty());
    EXPECT_EQ(HexDump::lines("abc", 0), (std::vector<std::string>{"… 3 more bytes"}));
}

TEST(ContentDecoding, GzipHeader)
{
    EXPECT_FALSE(ContentDecoding::gzipPayload("\x1f\x8b\x08"s + std::string(14, '\0')))
        << "17 bytes are too short";
    EXPECT_FALSE(ContentDecoding::gzipPayload("\x1f\x8b\x08"s + std::string(15, '\0'))) << "an empty stream";
    const std::string header = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03"s;
    const std::string trailer(8, 't');
    EXPECT_EQ(ContentDecoding::gzipPayload(header + "DATA" + trailer), "DATA");

    std::string named = header;
    named[3] = 0x08 | 0x10 | 0x04 | 0x02;  // FNAME, FCOMMENT, FEXTRA, FHCRC
    named += "\x03\x00xyzname\0comment\0CC"s;
    EXPECT_EQ(ContentDecoding::gzipPayload(named + "DATA" + trailer), "DATA");

    std::string unterminated = header;
    unterminated[3] = 0x08;
    EXPECT_FALSE(ContentDecoding::gzipPayload(unterminated + "name without end" + trailer));
    EXPECT_FALSE(ContentDecoding::gzipPayload("\x1f\x8b\x07"s + std::string(20, '\0'))) << "not DEFLATE";
}

TEST(ContentDecoding, DeflateHeader)
{
    EXPECT_EQ(ContentDecoding::deflatePayload("\x78\x9c" "abc"), "abc");
    EXPECT_EQ(ContentDecoding::deflatePayload("\x78\x9d" "abc"), "\x78\x9d" "abc") << "not a multiple of 31";
    EXPECT_EQ(ContentDecoding::deflatePayload("\x78\x9c"), "\x78\x9c") << "too short";
    EXPECT_EQ(ContentDecoding::deflatePayload("raw"), "raw");
}

TEST(ContentDecoding, DecodesEveryEncoding)
{
    const std::string text = "The quick brown fox jumps over the lazy dog. " + std::string(1000, 'z');
    EXPECT_EQ(ContentDecoding::decode(deflated(text, 31), " GZip "), (DecodedBody{text, false}));
    EXPECT_EQ(ContentDecoding::decode(deflated(text, 31), "x-gzip"), (DecodedBody{text, false}));
    EXPECT_EQ(ContentDecoding::decode(deflated(text, 15), "deflate"), (DecodedBody{text, false}));
    EXPECT_EQ(ContentDecoding::decode(deflated(text, -15), "deflate"), (DecodedBody{text, false}));
    EXPECT_FALSE(ContentDecoding::decode(deflated(text, 31), "br"));
    EXPECT_FALSE(ContentDecoding::decode(text, "gzip")) << "not a gzip member";

    const std::string stream = deflated(text, -15);
    EXPECT_FALSE(ContentDecoding::inflate(stream.substr(0, stream.size() / 2))) << "a stream that ends early";
    EXPECT_FALSE(ContentDecoding::inflate("\xff\xff\xff\xff")) << "a damaged stream";
}

TEST(ContentDecoding, InflatedSizeIsCapped)
{
    // 40 MiB of zeros shrink to about 40 KiB; the viewer gets the first 32 MiB.
    const std::string zeros(40u << 20, '\0');
    const std::string gzipped = deflated(zeros, 31);
    ASSERT_LT(gzipped.size(), 100'000u);
    const auto decoded = ContentDecoding::decode(gzipped, "gzip");
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->cut);
    EXPECT_EQ(decoded->bytes.size(), ContentDecoding::maxDecodedBytes);
    EXPECT_EQ(ContentDecoding::maxDecodedBytes, 32u << 20);

    const std::string stream = deflated(std::string(100, 'a'), -15);
    EXPECT_EQ(ContentDecoding::inflate(stream, 100), (DecodedBody{std::string(100, 'a'), false})) << "exactly the cap";
    EXPECT_EQ(ContentDecoding::inflate(stream, 99), (DecodedBody{std::string(99, 'a'), true}));
    EXPECT_EQ(ContentDecoding::inflate(stream, 0), (DecodedBody{"", true}));
}

}  // namespace
}  // namespace zentrol
