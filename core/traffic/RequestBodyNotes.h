#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/traffic/ProxyFlow.h"

namespace zentrol {

// What a request sent again from its record can't send as it went: a body
// the exchange cut short, or one kept only in part. Each note is one
// sentence, said where the request is sent again (a curl command's
// comments, the question before Repeat).
struct RequestBodyNotes {
    struct Body {
        int64_t kept = 0;       // the bytes the record holds
        int64_t sentSize = 0;   // the bytes the client sent of it
        bool cut = false;       // those are not the whole body
        bool sendsKept = true;  // what is sent again carries the kept bytes
    };
    // `sender` names what sends it again ("this command", "Repeat");
    // `kind` what no such thing can send ("command", "request").
    static std::vector<std::string> of(const Body& body, std::string_view sender, std::string_view kind);
    static Body of(const ProxyFlow& flow);
    // What Repeat would leave out of the flow's body; none when it sends it
    // as it went.
    static std::vector<std::string> forRepeat(const ProxyFlow& flow);
};

}  // namespace zentrol
