#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zentrol {

// Commands of the SMC driver's struct-method call.
enum class SMCCommand : uint8_t { readBytes = 5, writeBytes = 6, readIndex = 8, readKeyInfo = 9 };

// The SMC's own status, in the block's `result` byte; 0 is success.
enum class SMCResult : uint8_t {
    success = 0,
    error = 1,
    badCommand = 0x82,
    keyNotFound = 0x84,
    notReadable = 0x85,
    notWritable = 0x86,
    keySizeMismatch = 0x87,
    keyIndexRange = 0xB8,
};

// Bits of `keyInfo.dataAttributes`.
struct SMCKeyAttributes {
    static constexpr uint8_t writable = 0x40;
    static constexpr uint8_t readable = 0x80;
};

// The driver's 80-byte parameter block, in and out. Four-character codes are
// numbers with the first character in the most significant byte; every field
// a request does not set is zero.
struct SMCParamBlock {
    uint32_t key = 0;
    struct {
        uint8_t major = 0, minor = 0, build = 0, reserved = 0;
        uint16_t release = 0;
    } version;
    struct {
        uint16_t version = 0, length = 0;
        uint32_t cpu = 0, gpu = 0, memory = 0;
    } powerLimits;
    struct {
        uint32_t dataSize = 0;
        uint32_t dataType = 0;
        uint8_t dataAttributes = 0;
    } keyInfo;
    uint8_t result = 0;
    uint8_t status = 0;
    uint8_t command = 0;
    uint32_t data32 = 0;  // readIndex: the index in
    std::array<uint8_t, 32> bytes{};

    static SMCParamBlock keyInfoRequest(uint32_t code);
    static SMCParamBlock readRequest(uint32_t code, uint32_t size);
    // Nothing beyond 32 bytes fits; callers check the size first.
    static SMCParamBlock writeRequest(uint32_t code, std::span<const uint8_t> data);
    static SMCParamBlock indexRequest(uint32_t index);

    SMCResult smcResult() const { return static_cast<SMCResult>(result); }
};

static_assert(sizeof(SMCParamBlock) == 80);
static_assert(offsetof(SMCParamBlock, powerLimits) == 12);
static_assert(offsetof(SMCParamBlock, keyInfo) == 28);
static_assert(offsetof(SMCParamBlock, result) == 40);
static_assert(offsetof(SMCParamBlock, command) == 42);
static_assert(offsetof(SMCParamBlock, data32) == 44);
static_assert(offsetof(SMCParamBlock, bytes) == 48);

// The SMC driver at the level of its one call: a parameter block in, one out.
// The return value is the kernel's status; the SMC's own is `output.result`.
// The helper's SMC client and the app's read-only reader call this; a real
// SMC, hwmon and the simulation stand behind it.
class SMCDriver {
public:
    static constexpr int32_t kernelSuccess = 0;
    static constexpr int32_t kernelError = static_cast<int32_t>(0xE00002BC);

    virtual ~SMCDriver() = default;
    virtual int32_t call(const SMCParamBlock& input, SMCParamBlock& output) = 0;
};

}  // namespace zentrol
