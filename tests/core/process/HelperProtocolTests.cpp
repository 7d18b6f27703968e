#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/process/HelperProtocol.h"
#include "core/process/HelperTaskInfoCodec.h"

namespace zentrol {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(HelperProtocol, RequestsOnTheWire)
{
    struct Case {
        const char* name;
        HelperRequest request;
        Bytes bytes;
    };
    const Case cases[] = {
        {"version", {7, HelperRequest::Version{}}, {1, 7, 0, 0, 0}},
        {"task info", {0x01020304, HelperRequest::TaskInfo{{5, -1}}},
         {2, 4, 3, 2, 1, 2, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"set fan", {9, HelperRequest::SetFan{1, 2000.0, 30.0}},
         {3, 9, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x9F, 0x40, 0, 0, 0, 0, 0, 0, 0x3E, 0x40}},
        {"restore all", {10, HelperRequest::RestoreAutomatic{-1}},
         {4, 10, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.request.encode(), c.bytes);
        EXPECT_EQ(HelperRequest::decode(c.bytes), c.request);
    }
    const Bytes framed = HelperProtocol::frame(cases[0].bytes);
    EXPECT_EQ(framed, (Bytes{5, 0, 0, 0, 1, 7, 0, 0, 0})) << "a little-endian length first";
}

TEST(HelperProtocol, RepliesOnTheWire)
{
    const Bytes tasks = HelperTaskInfoCodec::encode({{42, 1, 2, 3, std::nullopt, std::nullopt}});
    struct Case {
        const char* name;
        HelperReply reply;
        Bytes bytes;
    };
    const Case cases[] = {
        {"version", {7, HelperReply::Version{1}}, {1, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"task info", {8, HelperReply::TaskInfo{tasks}}, concat({{2, 8, 0, 0, 0}, tasks})},
        {"empty task info", {8, HelperReply::TaskInfo{HelperTaskInfoCodec::encode({})}},
         {2, 8, 0, 0, 0, 'Z', 'N', 'T', '1', 0, 0, 0, 0}},
        {"set fan", {9, HelperReply::SetFan{0, 6000.0}},
         {3, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x70, 0xB7, 0x40}},
        {"restore", {10, HelperReply::RestoreAutomatic{4}}, {4, 10, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.reply.encode(), c.bytes);
        EXPECT_EQ(HelperReply::decode(c.bytes), c.reply);
    }
}

TEST(HelperProtocol, SpeedsThatAreNotNumbersCrossUnchanged)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const HelperRequest request{1, HelperRequest::SetFan{0, nan, std::numeric_limits<double>::infinity()}};
    const auto decoded = HelperRequest::decode(request.encode());
    ASSERT_TRUE(decoded);
    const auto& set = std::get<HelperRequest::SetFan>(decoded->body);
    EXPECT_TRUE(std::isnan(set.rpm));
    EXPECT_TRUE(std::isinf(set.leaseSeconds));
}

TEST(HelperProtocol, StatusesOutsideTheKnownOnesAreWriteFailures)
{
    EXPECT_EQ((HelperReply::SetFan{5, 0}.fanStatus()), HelperFanStatus::badValue);
    EXPECT_EQ((HelperReply::SetFan{6, 0}.fanStatus()), HelperFanStatus::writeFailed);
    EXPECT_EQ((HelperReply::RestoreAutomatic{-1}.fanStatus()), HelperFanStatus::writeFailed);
}

TEST(HelperProtocol, MessagesThatDoNotDecode)
{
    const Bytes cases[] = {
        {},
        {1, 7, 0, 0},                                   // short header
        {0, 7, 0, 0, 0},                                // operation 0
        {5, 7, 0, 0, 0},                                // operation 5
        {1, 7, 0, 0, 0, 0},                             // version with a trailing byte
        {2, 7, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0},        // two pids announced, one sent
        {2, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},        // a count far beyond the message
        {4, 7, 0, 0, 0, 1, 0, 0, 0},                    // a short index
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(HelperRequest::decode(bytes), std::nullopt);
    }
    EXPECT_EQ(HelperReply::decode(Bytes{3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), std::nullopt) << "status without speed";
}

TEST(HelperProtocol, FramesArriveInAnyPieces)
{
    const Bytes first = HelperRequest{1, HelperRequest::Version{}}.encode();
    const Bytes second = HelperRequest{2, HelperRequest::TaskInfo{{1, 2, 3}}}.encode();
    const Bytes stream = concat({HelperProtocol::frame(first), HelperProtocol::frame(second)});

    for (size_t piece : {size_t{1}, size_t{3}, size_t{7}, stream.size()}) {
        SCOPED_TRACE(piece);
        HelperFrameReader reader;
        std::vector<Bytes> messages;
        for (size_t at = 0; at < stream.size(); at += piece) {
            reader.append(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
            while (auto m = reader.next()) messages.push_back(*m);
        }
        EXPECT_EQ(messages, (std::vector<Bytes>{first, second}));
        EXPECT_FALSE(reader.broken());
    }
}

TEST(HelperProtocol, ALengthOutOfBoundsBreaksTheStream)
{
    for (uint32_t length : {0u, 4u, HelperProtocol::maxMessageSize + 1, 0xFFFFFFFFu}) {
        SCOPED_TRACE(length);
        HelperFrameReader reader;
        const Bytes bytes{static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length >> 16),
                          static_cast<uint8_t>(length >> 24), 1, 7, 0, 0, 0};
        reader.append(bytes);
        EXPECT_EQ(reader.next(), std::nullopt);
        EXPECT_TRUE(reader.broken());
        reader.append(HelperProtocol::frame(HelperRequest{1, HelperRequest::Version{}}.encode()));
        EXPECT_EQ(reader.next(), std::nullopt) << "nothing after it is trusted";
    }
    HelperFrameReader largest;
    const Bytes header{0, 0, 16, 0};  // exactly the largest message
    largest.append(header);
    EXPECT_EQ(largest.next(), std::nullopt);
    EXPECT_FALSE(largest.broken()) << "waiting for the rest";
}

}  // namespace
}  // namespace zentrol
