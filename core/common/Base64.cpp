#include "core/common/Base64.h"

#include <openssl/evp.h>

#include <algorithm>

namespace zentrol {

std::string Base64::encoded(std::string_view bytes)
{
    // EVP_EncodeBlock takes an int length; whole groups of three bytes per
    // call keep the pieces joinable without padding in between.
    constexpr size_t chunk = 3u << 20;
    std::string out;
    out.reserve(4 * ((bytes.size() + 2) / 3));
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        const size_t length = std::min(chunk, bytes.size() - at);
        std::string piece(4 * ((length + 2) / 3) + 1, '\0');
        const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(piece.data()),
                                            reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                            static_cast<int>(length));
        out.append(piece.data(), static_cast<size_t>(std::max(written, 0)));
    }
    return out;
}

}  // namespace zentrol
