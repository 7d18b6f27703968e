#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// A 128-bit universally unique identifier; its text form is the standard
// 36 characters (8-4-4-4-12 hexadecimal digits), written upper-case.
class UUID {
public:
    UUID() = default;
    explicit UUID(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A random (version 4) identifier.
    static UUID random();
    // Either letter case is read; anything but the 36-character form is not.
    static std::optional<UUID> parse(std::string_view text);

    std::string string() const;
    const std::array<uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const UUID&, const UUID&) = default;
    friend auto operator<=>(const UUID&, const UUID&) = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

}  // namespace zentrol
