#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zentrol {

struct DNSConfiguration {
    std::vector<std::string> nameservers;  // each once, in order of first appearance
    std::vector<std::string> searchDomains;

    friend bool operator==(const DNSConfiguration&, const DNSConfiguration&) = default;
};

// `scutil --dns`: the unscoped resolvers' servers, or the scoped ones when
// the unscoped section has none; multicast (mDNS) resolvers are skipped.
struct ScutilDNSParser {
    static DNSConfiguration parse(std::string_view text);
};

}  // namespace zentrol
