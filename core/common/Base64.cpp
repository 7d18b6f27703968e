#include "core/common/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>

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

std::optional<std::string> Base64::decoded(std::string_view text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t at = 0; at < text.size(); at += 4) {
        const bool last = at + 4 == text.size();
        int padding = 0;
        if (last && text[at + 3] == '=') padding = text[at + 2] == '=' ? 2 : 1;
        uint32_t group = 0;
        for (size_t i = 0; i < 4; ++i) {
            const char c = text[at + i];
            int v = 0;
            if (i >= 4 - static_cast<size_t>(padding)) {
                if (c != '=') return std::nullopt;
            } else {
                v = value(c);
                if (v < 0) return std::nullopt;
            }
            group = (group << 6) | static_cast<uint32_t>(v);
        }
        out.push_back(static_cast<char>((group >> 16) & 0xFF));
        if (padding < 2) out.push_back(static_cast<char>((group >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(group & 0xFF));
    }
    return out;
}

}  // namespace zentrol
