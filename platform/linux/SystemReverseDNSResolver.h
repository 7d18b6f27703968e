#pragma once

#include <optional>
#include <string>

#include "zentrol/platform/ReverseDNSResolver.h"

namespace zentrol {

// The system resolver (getnameinfo with a name required).
class SystemReverseDNSResolver final : public ReverseDNSResolver {
public:
    std::optional<std::string> hostname(const std::string& address) override;
};

}  // namespace zentrol
