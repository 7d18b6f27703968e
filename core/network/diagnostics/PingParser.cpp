#include "core/network/diagnostics/PingParser.h"

#include <charconv>

#include "core/common/AsciiText.h"
#include "core/common/Numeric.h"
#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"
#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {
namespace {

// The whole text as a decimal floating-point number.
std::optional<double> number(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The numbers of a line, read from its maximal runs of numeric characters and ".".
std::vector<double> numbers(std::string_view line)
{
    std::vector<double> out;
    std::string run;
    const auto close = [&] {
        if (const auto n = number(run)) out.push_back(*n);
        run.clear();
    };
    for (char32_t c : Utf8::decode(line)) {
        if (c == '.' || UnicodeText::isNumeric(c))
            Utf8::appendCodePoint(run, c);
        else if (!run.empty())
            close();
    }
    if (!run.empty()) close();
    return out;
}

}  // namespace

double PingResult::lossFraction() const
{
    if (transmitted == 0) return 1;
    return static_cast<double>(transmitted - received) / static_cast<double>(transmitted);
}

std::vector<std::string> PingParser::arguments(std::string_view host)
{
    return {"-c", "3", "-i", "0.3", "-t", "4", "-q", std::string(host)};
}

bool PingParser::isValidHost(std::string_view host)
{
    if (host.empty() || host.size() > 253 || host.front() == '-') return false;
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == ':' || c == '-' || c == '%';
        if (!ok) return false;
    }
    return true;
}

std::optional<PingResult> PingParser::parse(std::string_view text)
{
    bool found = false;
    PingResult result;
    for (const auto line : ToolOutputLines::splitTrimmed(text)) {
        if (line.find("packets transmitted") != std::string_view::npos) {
            const auto n = numbers(line);
            if (n.size() < 2) continue;
            result.transmitted = Numeric::saturatingInt64(n[0]);
            result.received = Numeric::saturatingInt64(n[1]);
            found = true;
        } else if (line.starts_with("round-trip") || line.starts_with("rtt")) {
            const size_t equals = line.find('=');
            if (equals == std::string_view::npos) continue;
            const std::string_view rest = AsciiText::trimmed(line.substr(equals + 1));
            const std::string_view first = rest.substr(0, rest.find(' '));
            if (first.empty()) continue;
            std::vector<double> times;
            for (size_t start = 0; start <= first.size();) {
                const size_t slash = first.find('/', start);
                const size_t end = slash == std::string_view::npos ? first.size() : slash;
                if (end > start)
                    if (const auto t = number(first.substr(start, end - start))) times.push_back(*t);
                if (slash == std::string_view::npos) break;
                start = slash + 1;
            }
            if (times.size() < 3) continue;
            result.minMs = times[0];
            result.avgMs = times[1];
            result.maxMs = times[2];
        }
    }
    if (!found) return std::nullopt;
    return result;
}

}  // namespace zentrol
