#pragma once

#include <string>
#include <string_view>

namespace zentrol::test {

// `data` deflated at the best compression. windowBits: 31 for a gzip member,
// 15 for zlib, -15 for a raw stream.
std::string deflated(std::string_view data, int windowBits);

}  // namespace zentrol::test
