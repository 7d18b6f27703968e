#pragma once

#include <array>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// The errors of the HTTP layer; the text form of each is its case name, which
// the proxy's messages put in parentheses.
enum class HTTPParseError {
    headTooLarge,
    malformedStartLine,
    malformedHeader,
    badContentLength,
    badChunk,
    unsupportedTransferEncoding,
    unsupportedVersion,
};

constexpr std::string_view rawValue(HTTPParseError error)
{
    switch (error) {
    case HTTPParseError::headTooLarge: return "headTooLarge";
    case HTTPParseError::malformedStartLine: return "malformedStartLine";
    case HTTPParseError::malformedHeader: return "malformedHeader";
    case HTTPParseError::badContentLength: return "badContentLength";
    case HTTPParseError::badChunk: return "badChunk";
    case HTTPParseError::unsupportedTransferEncoding: return "unsupportedTransferEncoding";
    case HTTPParseError::unsupportedVersion: return "unsupportedVersion";
    }
    return "malformedStartLine";
}

template <>
struct EnumCases<HTTPParseError> {
    static constexpr std::array all{HTTPParseError::headTooLarge,      HTTPParseError::malformedStartLine,
                                    HTTPParseError::malformedHeader,   HTTPParseError::badContentLength,
                                    HTTPParseError::badChunk,          HTTPParseError::unsupportedTransferEncoding,
                                    HTTPParseError::unsupportedVersion};
};

}  // namespace zentrol
