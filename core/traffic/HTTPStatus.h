#pragma once

#include <cstdint>
#include <string>

namespace zentrol {

struct HTTPStatus {
    // The reason phrase the proxy writes for a status; empty for codes it
    // has no phrase for.
    static std::string reasonPhrase(int64_t status);
};

}  // namespace zentrol
