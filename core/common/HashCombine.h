#pragma once

#include <cstddef>
#include <functional>

namespace zentrol {

// Mixes the hash of one more field into a running seed.
template <class T>
void hashCombine(size_t& seed, const T& value)
{
    seed ^= std::hash<T>()(value) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// 0.0 and -0.0 compare equal, so they must hash alike.
inline double hashableDouble(double x) { return x == 0 ? 0.0 : x; }

}  // namespace zentrol
