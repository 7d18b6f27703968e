#pragma once

#include <QString>

#include <string_view>

namespace zentrol {

// Text the core hands over (UTF-8), as Qt holds it.
inline QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace zentrol
