#include "core/common/Numeric.h"

#include <fmt/format.h>

namespace zentrol {

std::string Numeric::fixed(double x, int precision)
{
    if (precision < 0) precision = 0;
    if (precision > 30) precision = 30;
    return fmt::format("{:.{}f}", x, precision);
}

std::string Numeric::printfDouble(std::string_view format, double x)
{
    std::string out;
    out.reserve(format.size() + 16);
    bool converted = false;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // %[flags][width][.precision](f|F|e|g)
        size_t j = i + 1;
        bool leftAlign = false, plus = false, space = false, zero = false;
        for (; j < format.size(); ++j) {
            const char f = format[j];
            if (f == '-') leftAlign = true;
            else if (f == '+') plus = true;
            else if (f == ' ') space = true;
            else if (f == '0') zero = true;
            else if (f == '#') continue;
            else break;
        }
        int width = 0;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') width = width * 10 + (format[j++] - '0');
        int precision = 6;
        if (j < format.size() && format[j] == '.') {
            ++j;
            precision = 0;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') precision = precision * 10 + (format[j++] - '0');
        }
        while (j < format.size() && (format[j] == 'l' || format[j] == 'L')) ++j;
        if (j >= format.size() || converted) {
            out.append(format.substr(i, j - i + (j < format.size() ? 1 : 0)));
            i = j;
            continue;
        }
        const char conversion = format[j];
        std::string number;
        if (conversion == 'f' || conversion == 'F')
            number = fmt::format("{:.{}f}", x, std::min(precision, 30));
        else if (conversion == 'e' || conversion == 'E')
            number = conversion == 'e' ? fmt::format("{:.{}e}", x, std::min(precision, 30))
                                       : fmt::format("{:.{}E}", x, std::min(precision, 30));
        else if (conversion == 'g' || conversion == 'G')
            number = conversion == 'g' ? fmt::format("{:.{}g}", x, std::max(1, std::min(precision, 30)))
                                       : fmt::format("{:.{}G}", x, std::max(1, std::min(precision, 30)));
        else {
            out.append(format.substr(i, j - i + 1));
            i = j;
            continue;
        }
        if (!std::signbit(x) || number.front() != '-') {
            if (plus) number.insert(number.begin(), '+');
            else if (space) number.insert(number.begin(), ' ');
        }
        if (static_cast<int>(number.size()) < width) {
            const size_t pad = static_cast<size_t>(width) - number.size();
            if (leftAlign) number.append(pad, ' ');
            else if (zero && std::isfinite(x)) {
                const size_t signLength = (number.front() == '-' || number.front() == '+' || number.front() == ' ') ? 1 : 0;
                number.insert(signLength, pad, '0');
            } else number.insert(0, pad, ' ');
        }
        out += number;
        converted = true;
        i = j;
    }
    return out;
}

std::optional<int64_t> Numeric::parseDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate as a negative number so INT64_MIN is reachable.
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (value < (std::numeric_limits<int64_t>::min() + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == std::numeric_limits<int64_t>::min()) return std::nullopt;
    return -value;
}

}  // namespace zentrol
