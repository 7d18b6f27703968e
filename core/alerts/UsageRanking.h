#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace zentrol {

// The elements that use the most, by a value that may be missing.
struct UsageRanking {
    // Elements with a finite value above 0, highest first (ties keep their
    // order), at most `limit` of them.
    template <class T, class Value>
    static std::vector<T> top(const std::vector<T>& elements, size_t limit, Value value)
    {
        std::vector<std::pair<double, const T*>> kept;
        for (const T& element : elements) {
            const std::optional<double> v = value(element);
            if (v && std::isfinite(*v) && *v > 0) kept.emplace_back(*v, &element);
        }
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        if (kept.size() > limit) kept.resize(limit);
        std::vector<T> result;
        result.reserve(kept.size());
        for (const auto& [v, element] : kept) result.push_back(*element);
        return result;
    }
};

}  // namespace zentrol
