#include "core/network/NettopConnectionParser.h"

#include <algorithm>
#include <charconv>

#include "core/common/AsciiText.h"
#include "core/common/DecimalText.h"
#include "core/common/TextSplit.h"
#include "core/network/NettopParser.h"
#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {
namespace {

// The whole text as a decimal floating-point number ("12.5", "+7", "1e3",
// "inf"), read without a locale; none for anything else.
std::optional<double> floatingPoint(std::string_view text)
{
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

const std::vector<std::string>& NettopConnectionParser::arguments()
{
    static const std::vector<std::string> args{"-L", "1", "-n", "-x", "-J", "interface,state,bytes_in,bytes_out,rtt_avg"};
    return args;
}

const std::unordered_set<std::string>& NettopConnectionParser::knownColumns()
{
    static const std::unordered_set<std::string> columns{
        "time",   "interface", "state", "bytes_in", "bytes_out", "rtt_avg", "rx_dupe", "rx_ooo", "re-tx", "rcvsize",
        "tx_win", "tc_class",  "tc_mgt", "cc_algo", "p",         "c",       "r",       "w",      "arch"};
    return columns;
}

std::optional<std::string_view> NettopConnectionParser::field(std::string_view title,
                                                              const std::vector<std::string_view>& fields,
                                                              const ColumnMap& columns)
{
    const auto it = columns.find(std::string(title));
    if (it == columns.end() || it->second >= fields.size() || fields[it->second].empty()) return std::nullopt;
    return fields[it->second];
}

std::optional<NettopConnectionParser::Descriptor> NettopConnectionParser::parseDescriptor(std::string_view name)
{
    const size_t space = name.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string word = AsciiText::lowercased(name.substr(0, space));
    static constexpr std::string_view words[] = {"tcp4", "tcp6", "udp4", "udp6", "tcp", "udp", "tcp46", "udp46"};
    if (std::find(std::begin(words), std::end(words), word) == std::end(words)) return std::nullopt;

    Descriptor d;
    d.proto = transportProtocolFromToken(word);
    d.ipVersion = word.ends_with('6') ? 6 : 4;
    const auto pieces = TextSplit::split(AsciiText::trimmed(name.substr(space + 1)), "<->", TextSplit::Empty::keep);
    const auto local = NetworkEndpoint::parse(pieces[0]);
    if (!local) return std::nullopt;
    d.local = *local;
    if (pieces.size() > 1) {
        auto remote = NetworkEndpoint::parse(pieces[1]);
        if (remote && !(remote->isWildcardAddress() && !remote->port)) d.remote = std::move(remote);
    }
    return d;
}

std::optional<double> NettopConnectionParser::parseRTT(std::string_view text)
{
    const auto pieces = TextSplit::split(text, " ", TextSplit::Empty::drop);
    if (pieces.empty()) return std::nullopt;
    const auto value = floatingPoint(pieces[0]);
    if (!value) return std::nullopt;
    if (pieces.size() < 2) return *value;
    if (pieces[1] == "s") return *value * 1000;
    if (pieces[1] == "us" || pieces[1] == "µs") return *value / 1000;
    return *value;
}

std::vector<NetworkConnection> NettopConnectionParser::parse(std::string_view text)
{
    ColumnMap columns;
    size_t nameColumn = 0;
    std::optional<std::pair<std::string, int32_t>> process;
    std::unordered_set<ConnectionKey, ConnectionKeyHash> emitted;
    std::vector<NetworkConnection> out;
    const auto& known = knownColumns();

    for (const auto line : ToolOutputLines::split(text)) {
        auto fields = TextSplit::split(line, ",", TextSplit::Empty::keep);
        for (auto& f : fields) f = AsciiText::trimmed(f);

        if (std::find(fields.begin(), fields.end(), "bytes_in") != fields.end()) {
            columns.clear();
            nameColumn = 0;
            bool named = false;
            for (size_t i = 0; i < fields.size(); ++i) {
                const std::string lower = AsciiText::lowercased(fields[i]);
                if (!lower.empty()) columns[lower] = i;
                if (!named && !known.contains(lower)) {
                    nameColumn = i;
                    named = true;
                }
            }
            process.reset();
            continue;
        }
        if (columns.empty() || nameColumn >= fields.size()) continue;

        const std::string_view name = fields[nameColumn];
        const auto descriptor = parseDescriptor(name);
        if (!descriptor) {
            if (auto p = NettopParser::processNameAndPID(name)) process = std::move(p);
            continue;
        }
        if (!process) continue;

        NetworkConnection c;
        c.pid = process->second;
        c.processName = process->first;
        c.proto = refined(descriptor->proto, descriptor->local, descriptor->remote);
        c.ipVersion = descriptor->ipVersion;
        c.local = descriptor->local;
        c.remote = descriptor->remote;
        c.state = parseConnectionState(field("state", fields, columns));
        if (const auto interface = field("interface", fields, columns)) c.interface = std::string(*interface);
        const auto counter = [&](std::string_view title) {
            const auto text = field(title, fields, columns);
            return text ? DecimalText::parse<uint64_t>(*text).value_or(0) : 0;
        };
        c.bytesIn = counter("bytes_in");
        c.bytesOut = counter("bytes_out");
        if (const auto rtt = field("rtt_avg", fields, columns)) c.rttMs = parseRTT(*rtt);
        if (emitted.insert(c.id()).second) out.push_back(std::move(c));
    }
    return out;
}

}  // namespace zentrol
