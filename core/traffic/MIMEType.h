#pragma once

#include <string>
#include <string_view>

namespace zentrol {

struct MIMEType {
    // The media type of a file from its extension; "application/octet-stream"
    // for anything not in the table.
    static std::string type(std::string_view path);
};

}  // namespace zentrol
