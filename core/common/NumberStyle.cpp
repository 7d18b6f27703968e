#include "core/common/NumberStyle.h"

#include <mutex>

namespace zentrol {
namespace {

struct Box {
    std::mutex lock;
    NumberStyle value = NumberStyle::standard();
};

Box& box()
{
    static Box instance;
    return instance;
}

}  // namespace

NumberStyle::NumberStyle(std::string separator, std::vector<std::string> units)
    : decimalSeparator(separator.empty() ? std::string(".") : std::move(separator)),
      byteUnits(units.size() == 5 ? std::move(units) : defaultByteUnits())
{
}

NumberStyle NumberStyle::current()
{
    Box& b = box();
    std::lock_guard guard(b.lock);
    return b.value;
}

void NumberStyle::setCurrent(NumberStyle style)
{
    Box& b = box();
    std::lock_guard guard(b.lock);
    b.value = std::move(style);
}

NumberStyle NumberStyle::forLocale(std::string_view decimalSeparator, std::string_view preferredLocalization)
{
    std::vector<std::string> units = preferredLocalization.substr(0, 2) == "fr"
                                         ? std::vector<std::string>{"o", "Ko", "Mo", "Go", "To"}
                                         : defaultByteUnits();
    return NumberStyle(std::string(decimalSeparator), std::move(units));
}

const std::string& NumberStyle::unit(long index) const
{
    static const std::vector<std::string> fallback = defaultByteUnits();
    const std::vector<std::string>& units = byteUnits.empty() ? fallback : byteUnits;
    if (index < 0) return units.front();
    if (static_cast<size_t>(index) >= units.size()) return units.back();
    return units[static_cast<size_t>(index)];
}

std::string NumberStyle::applyingSeparator(std::string_view text) const
{
    if (decimalSeparator == "." || decimalSeparator.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size() + 4);
    for (char c : text) {
        if (c == '.')
            out += decimalSeparator;
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace zentrol
