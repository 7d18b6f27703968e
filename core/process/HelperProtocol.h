#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "core/system/HelperFanStatus.h"

namespace zentrol {

// The protocol between the app and the privileged helper daemon, spoken over
// one Unix stream socket. Both sides encode and decode with these types.
//
// Socket: `HelperProtocol::socketPath`, mode 0660, owner root, group
// `HelperProtocol::groupName`. Each side checks the other with SO_PEERCRED:
// the helper answers only the installed app's executable run by a user of
// the group; the app talks only to a root peer running the installed helper.
// A peer that fails the check is disconnected without an answer.
//
// Framing: every message is a frame
//     length    u32   number of message bytes that follow (5 … maxMessageSize)
//     message
// and every message starts with
//     operation u8    `HelperOperation`
//     id        u32   chosen by the app; the reply carries the same id
// followed by the operation's arguments. All integers are little-endian,
// doubles are IEEE 754 binary64 bit patterns in little-endian order.
//
//   operation             request arguments                   reply
//   1 version             —                                   version i64 (1)
//   2 taskInfo            count u32, count × pid i32          the "ZNT1" task-counter data
//                                                             (HelperTaskInfoCodec) to the
//                                                             end of the message
//   3 setFan              index i64, rpm f64, lease f64 (s)   status i64, applied rpm f64
//   4 restoreAutomatic    index i64 (−1: every fan)           status i64
//
// Every request gets exactly one reply. Replies may come in another order
// than the requests (task counters are read beside the fan work), so the app
// matches them by id. The helper looks at the first 8192 pids of a request
// and leaves out processes it cannot read. Statuses are the raw values of
// `HelperFanStatus`; a receiver takes any other value as `writeFailed`. On
// failure the applied rpm is 0; on success it is the request clamped into the
// fan's limits. A message that does not decode, or a length outside the
// bounds, ends the connection without a reply: the app then counts every
// request still waiting on that connection as unanswered.
struct HelperProtocol {
    static constexpr int64_t version = 1;
    static constexpr std::string_view serviceName = "com.halvora.zentrol.helper";
    static constexpr std::string_view socketPath = "/run/zentrol/com.halvora.zentrol.helper.sock";
    static constexpr std::string_view groupName = "zentrol";

    static constexpr size_t lengthSize = 4;
    static constexpr size_t headerSize = 5;  // operation and id
    // Room for the largest reply (8192 task records) and for requests with
    // more pids than the helper looks at.
    static constexpr uint32_t maxMessageSize = 1u << 20;

    // The frame of one message: its length, then the message.
    static std::vector<uint8_t> frame(std::span<const uint8_t> message);
};

enum class HelperOperation : uint8_t { version = 1, taskInfo = 2, setFan = 3, restoreAutomatic = 4 };

struct HelperRequest {
    struct Version {
        friend bool operator==(const Version&, const Version&) = default;
    };
    struct TaskInfo {
        std::vector<int32_t> pids;
        friend bool operator==(const TaskInfo&, const TaskInfo&) = default;
    };
    struct SetFan {
        int64_t index = 0;
        double rpm = 0;
        double leaseSeconds = 0;
        // Bit for bit, so a NaN speed round-trips equal.
        friend bool operator==(const SetFan& a, const SetFan& b);
    };
    struct RestoreAutomatic {
        static constexpr int64_t allFans = -1;
        int64_t index = 0;
        friend bool operator==(const RestoreAutomatic&, const RestoreAutomatic&) = default;
    };
    using Body = std::variant<Version, TaskInfo, SetFan, RestoreAutomatic>;

    uint32_t id = 0;
    Body body;

    HelperOperation operation() const;
    // The message, without the frame's length.
    std::vector<uint8_t> encode() const;
    // Nothing for an unknown operation or arguments of the wrong size.
    static std::optional<HelperRequest> decode(std::span<const uint8_t> message);

    friend bool operator==(const HelperRequest&, const HelperRequest&) = default;
};

struct HelperReply {
    struct Version {
        int64_t version = 0;
        friend bool operator==(const Version&, const Version&) = default;
    };
    struct TaskInfo {
        std::vector<uint8_t> data;  // HelperTaskInfoCodec's encoding
        friend bool operator==(const TaskInfo&, const TaskInfo&) = default;
    };
    struct SetFan {
        int64_t status = 0;
        double appliedRPM = 0;
        HelperFanStatus fanStatus() const { return helperFanStatusFromRaw(status).value_or(HelperFanStatus::writeFailed); }
        friend bool operator==(const SetFan& a, const SetFan& b);
    };
    struct RestoreAutomatic {
        int64_t status = 0;
        HelperFanStatus fanStatus() const { return helperFanStatusFromRaw(status).value_or(HelperFanStatus::writeFailed); }
        friend bool operator==(const RestoreAutomatic&, const RestoreAutomatic&) = default;
    };
    using Body = std::variant<Version, TaskInfo, SetFan, RestoreAutomatic>;

    uint32_t id = 0;
    Body body;

    HelperOperation operation() const;
    std::vector<uint8_t> encode() const;
    static std::optional<HelperReply> decode(std::span<const uint8_t> message);

    friend bool operator==(const HelperReply&, const HelperReply&) = default;
};

// Cuts a received byte stream into messages.
class HelperFrameReader {
public:
    void append(std::span<const uint8_t> bytes);
    // The next whole message, or nothing until more bytes arrive (or for
    // good, once the stream is broken).
    std::optional<std::vector<uint8_t>> next();
    // A length outside 5 … maxMessageSize arrived: nothing after it can be
    // trusted, and the connection should end.
    bool broken() const { return broken_; }

private:
    std::vector<uint8_t> buffer_;
    size_t start_ = 0;
    bool broken_ = false;
};

}  // namespace zentrol
