#pragma once

#include <optional>
#include <string>

namespace zentrol {

// Finds the host name of a numeric address.
class ReverseDNSResolver {
public:
    virtual ~ReverseDNSResolver() = default;
    // None when there is no name (or the text is not a numeric address).
    virtual std::optional<std::string> hostname(const std::string& address) = 0;
};

}  // namespace zentrol
