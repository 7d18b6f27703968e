#include "core/network/ConnectionState.h"

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>

#include "core/common/AsciiText.h"
#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"

namespace zentrol {

std::string_view title(ConnectionState s)
{
    switch (s) {
    case ConnectionState::established: return "Established";
    case ConnectionState::listen: return "Listen";
    case ConnectionState::synSent: return "SYN sent";
    case ConnectionState::synReceived: return "SYN received";
    case ConnectionState::finWait1: return "FIN wait 1";
    case ConnectionState::finWait2: return "FIN wait 2";
    case ConnectionState::closeWait: return "Close wait";
    case ConnectionState::closing: return "Closing";
    case ConnectionState::lastAck: return "Last ACK";
    case ConnectionState::timeWait: return "Time wait";
    case ConnectionState::closed: return "Closed";
    case ConnectionState::none: return "—";
    }
    return "—";
}

ConnectionState parseConnectionState(std::optional<std::string_view> word)
{
    if (!word) return ConnectionState::none;
    std::string folded;
    const bool ascii = std::all_of(word->begin(), word->end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        // The tools' own words: no need for the full Unicode folding.
        for (const char c : AsciiText::lowercased(*word))
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) folded += c;
    } else {
        for (const char32_t c : Utf8::decode(UnicodeText::lowercased(*word)))
            if (u_isalpha(static_cast<UChar32>(c)) || UnicodeText::isNumeric(c)) Utf8::appendCodePoint(folded, c);
    }
    struct Entry {
        std::string_view word;
        ConnectionState state;
    };
    static constexpr Entry table[] = {
        {"established", ConnectionState::established}, {"listen", ConnectionState::listen},
        {"listening", ConnectionState::listen},        {"synsent", ConnectionState::synSent},
        {"synreceived", ConnectionState::synReceived}, {"synrcvd", ConnectionState::synReceived},
        {"synrecv", ConnectionState::synReceived},     {"finwait1", ConnectionState::finWait1},
        {"finwait2", ConnectionState::finWait2},       {"closewait", ConnectionState::closeWait},
        {"closing", ConnectionState::closing},         {"lastack", ConnectionState::lastAck},
        {"timewait", ConnectionState::timeWait},       {"closed", ConnectionState::closed},
    };
    for (const auto& e : table)
        if (e.word == folded) return e.state;
    return ConnectionState::none;
}

void to_json(nlohmann::json& j, ConnectionState s) { j = std::string(rawValue(s)); }

void from_json(const nlohmann::json& j, ConnectionState& s)
{
    const auto* text = j.get_ptr<const std::string*>();
    const auto parsed = text ? fromRawValue<ConnectionState>(*text) : std::nullopt;
    if (!parsed) throw nlohmann::json::type_error::create(302, "not a connection state", &j);
    s = *parsed;
}

}  // namespace zentrol
