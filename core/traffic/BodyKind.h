#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// How the body viewer first presents a body.
enum class BodyKind { empty, json, text, image, form, multipart, binary };

constexpr std::string_view rawValue(BodyKind kind)
{
    switch (kind) {
    case BodyKind::empty: return "empty";
    case BodyKind::json: return "json";
    case BodyKind::text: return "text";
    case BodyKind::image: return "image";
    case BodyKind::form: return "form";
    case BodyKind::multipart: return "multipart";
    case BodyKind::binary: return "binary";
    }
    return "binary";
}

template <>
struct EnumCases<BodyKind> {
    static constexpr std::array all{BodyKind::empty, BodyKind::json,      BodyKind::text,  BodyKind::image,
                                    BodyKind::form,  BodyKind::multipart, BodyKind::binary};
};

// Bytes looked at when the content type does not decide.
inline constexpr size_t bodySniffBytes = 4096;

// The first matching rule wins: the content type where it is telling, JSON
// that arrives as text/plain or untyped, else a look at the first bytes.
BodyKind classifyBody(std::optional<std::string_view> contentType, std::string_view body);

}  // namespace zentrol
