// Every spelling of a destination through the proxy connection machine,
// with the engine played here: each host the machine asks for is resolved
// the way the system's resolver reads it (an address in any inet_aton or
// inet_pton form, cut at a NUL; names from a small table), and whatever the
// machine lets through is checked against what that reaches:
// - no host handed to connect, tunnel or interception holds a control byte;
// - no blocked address (10.0.0.5, 2001:db8::5, in any spelling, through any
//   name) is reached, and with the allow list only admitted ones are;
// - the proxy's own port on this machine, in any spelling, is never reached
//   but answered by the proxy itself (508).
//
// Input: one byte of setup bits, one byte that says where the client's
// bytes are split in two reads, then the client's bytes.
#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Overloaded.h"
#include "core/traffic/ProxyConnectionMachine.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;
using Machine = ProxyConnectionMachine;

namespace {

constexpr int64_t ownPort = 9093;

struct Address {
    bool v6 = false;
    std::array<uint8_t, 16> bytes{};
    friend bool operator==(const Address&, const Address&) = default;

    std::string text() const
    {
        char out[INET6_ADDRSTRLEN] = {};
        inet_ntop(v6 ? AF_INET6 : AF_INET, bytes.data(), out, sizeof out);
        return out;
    }
    // As the engine reports it: an IPv4-mapped address as IPv4.
    Address folded() const
    {
        static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (!v6 || !std::equal(mapped, mapped + 12, bytes.begin())) return *this;
        Address v4;
        std::copy(bytes.begin() + 12, bytes.end(), v4.bytes.begin());
        return v4;
    }
    bool thisMachine() const
    {
        const Address a = folded();
        if (!a.v6) return a.bytes[0] == 127 || (a.bytes[0] == 0 && a.bytes[1] == 0 && a.bytes[2] == 0 && a.bytes[3] == 0);
        const bool zeroHead = std::all_of(a.bytes.begin(), a.bytes.begin() + 15, [](uint8_t b) { return b == 0; });
        return zeroHead && (a.bytes[15] == 0 || a.bytes[15] == 1);
    }
};

Address v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    Address out;
    out.bytes[0] = a, out.bytes[1] = b, out.bytes[2] = c, out.bytes[3] = d;
    return out;
}

std::optional<Address> numeric(const std::string& host)
{
    Address out;
    // getaddrinfo takes inet_aton's forms, but the whole text only.
    in_addr a4{};
    if (std::none_of(host.begin(), host.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); }) &&
        inet_aton(host.c_str(), &a4) == 1) {
        std::memcpy(out.bytes.data(), &a4, 4);
        return out;
    }
    const std::string bare = host.substr(0, host.find('%'));
    in6_addr a6{};
    if (inet_pton(AF_INET6, bare.c_str(), &a6) == 1) {
        out.v6 = true;
        std::memcpy(out.bytes.data(), &a6, 16);
        return out;
    }
    return std::nullopt;
}

std::optional<Address> parsed(const char* text)
{
    return numeric(text);
}

// What the system's resolver answers for a host as the engine hands it
// over: the C string (cut at a NUL), an address, or a name of the table.
std::vector<Address> resolve(const std::string& given)
{
    const std::string host(given.c_str());
    if (const auto address = numeric(host)) return {*address};
    std::string name;
    for (char c : host) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.ends_with('.')) name.pop_back();
    if (name == "blocked.test") return {v4(10, 0, 0, 5)};
    if (name == "alias.test") return {v4(192, 0, 2, 7), v4(10, 0, 0, 5)};
    if (name == "v6alias.test") return {*parsed("2001:db8::5")};
    if (name == "mapped.test") return {*parsed("::ffff:10.0.0.5")};
    if (name == "loop.test" || name == "localhost" || name.ends_with(".localhost")) return {v4(127, 0, 0, 1), *parsed("::1")};
    if (name == "allowed.test") return {v4(192, 0, 2, 9)};
    if (name == "alias-ok.test") return {v4(192, 0, 2, 1)};
    if (name == "mixed-ok.test") return {v4(192, 0, 2, 1), v4(10, 0, 0, 5)};
    return {v4(198, 51, 100, 1)};
}

bool holdsControl(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

struct Setup {
    bool decrypted = false;
    bool allowList = false;
    bool mapRemote = false;

    // Whether reaching these addresses for host breaks the rules.
    bool forbidden(const std::string& host, int64_t port, const std::vector<Address>& addresses) const
    {
        const bool ownPortHere = !decrypted && port == ownPort;
        for (const Address& a : addresses)
            if (ownPortHere && a.thisMachine()) return true;
        if (!allowList) {
            const Address blocked[] = {v4(10, 0, 0, 5), *parsed("2001:db8::5")};
            for (const Address& a : addresses)
                for (const Address& b : blocked)
                    if (a.folded() == b) return true;
            return false;
        }
        std::string name(host.c_str());
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::tolower(static_cast<unsigned char>(c)); });
        if (name.ends_with('.')) name.pop_back();
        if (name == "allowed.test") return false;
        return addresses.empty() || std::any_of(addresses.begin(), addresses.end(),
                                                [](const Address& a) { return !(a.folded() == v4(192, 0, 2, 1)); });
    }
};

ProxyRuleSet rulesFor(const Setup& setup, bool intercept)
{
    ProxyRuleSet rules;
    const UUID id = *UUID::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    if (setup.allowList) {
        rules.accessMode = AccessListMode::allowList;
        rules.allowList = {URLPattern("allowed.test"), URLPattern("192.0.2.1")};
    } else {
        rules.accessMode = AccessListMode::blockList;
        rules.blockList = {URLPattern("10.0.0.5"), URLPattern("2001:db8::5"), URLPattern("[2001:db8::5]"),
                           URLPattern("blocked.test")};
    }
    if (setup.mapRemote) rules.mapRemote.push_back(MapRemoteRule(id, true, "remote.test", std::nullopt, "0xa000005", std::nullopt, std::nullopt));
    if (intercept) rules.sslProxying.push_back(SSLProxyingEntry(id, "*", true));
    return rules;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t bits = data[0];
    Setup setup;
    setup.decrypted = bits & 1;
    setup.allowList = bits & 2;
    setup.mapRemote = (bits & 4) && !setup.allowList;
    const bool intercept = bits & 8;
    Machine::Options options;
    options.canDecrypt = intercept;
    options.clientIsLocal = !(bits & 16);
    const auto context = setup.decrypted ? Machine::Context::decrypted("tunnel.test", 443) : Machine::Context::proxy(ownPort);
    auto ids = std::make_shared<int64_t>(0);
    Machine machine(context, rulesFor(setup, intercept), options, [ids] { return ++*ids; }, uint16_t{40000});

    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t split = std::min<size_t>(data[1], bytes.size());
    std::deque<Machine::Input> inputs{Machine::ClientData{bytes.substr(0, split)},
                                      Machine::ClientData{bytes.substr(split)}};

    // The destination the machine asked for and what it resolves to.
    struct Asked {
        std::string host;
        int64_t port = 0;
        std::vector<Address> addresses;
    };
    std::optional<Asked> asked;
    // The engine looks the host up and reports what it found first.
    const auto ask = [&](const std::string& host, int64_t port) {
        FUZZ_CHECK(!holdsControl(host));
        asked = Asked{host, port, resolve(host)};
        std::vector<std::string> texts;
        for (const Address& address : asked->addresses) texts.push_back(address.folded().text());
        inputs.push_front(Machine::Resolved{texts, std::nullopt});
    };
    bool handedOff = false;
    for (int step = 0; !inputs.empty() && !handedOff && step < 64; ++step) {
        Machine::Input input = std::move(inputs.front());
        inputs.pop_front();
        const bool reportsAddresses = std::holds_alternative<Machine::Resolved>(input);
        const Machine::Actions actions = machine.handle(std::move(input), Date::fromTimeIntervalSince1970(1000 + step));

        if (reportsAddresses && asked) {
            // Told the addresses, the machine either answers the client
            // itself or lets the engine reach them.
            const bool refused = std::any_of(actions.begin(), actions.end(), [](const Machine::Action& a) {
                return std::holds_alternative<Machine::SendClient>(a) &&
                       std::get<Machine::SendClient>(a).bytes.starts_with("HTTP/1.1 ") &&
                       !std::get<Machine::SendClient>(a).bytes.starts_with("HTTP/1.1 200 Connection Established");
            });
            const bool reachesProxy = !setup.decrypted && asked->port == ownPort &&
                                      std::any_of(asked->addresses.begin(), asked->addresses.end(),
                                                  [](const Address& a) { return a.thisMachine(); });
            if (reachesProxy) {
                const bool answered508 = std::any_of(actions.begin(), actions.end(), [](const Machine::Action& a) {
                    return std::holds_alternative<Machine::SendClient>(a) &&
                           std::get<Machine::SendClient>(a).bytes.starts_with("HTTP/1.1 508 ");
                });
                FUZZ_CHECK(answered508);
            }
            const auto& upstream = machine.upstream();
            if (upstream && !upstream->connected() && !refused) {
                FUZZ_CHECK(!setup.forbidden(asked->host, asked->port, asked->addresses));
                inputs.push_back(Machine::UpstreamConnected{});
                inputs.push_back(Machine::UpstreamData{"HTTP/1.1 204 No Content\r\n\r\n"});
            }
            asked.reset();
        }

        for (const auto& action : actions) {
            std::visit(Overloaded{
                           [&](const Machine::ConnectUpstream& a) { ask(a.host, a.port); },
                           [&](const Machine::ResolveHost& a) { ask(a.host, a.port); },
                           [&](const Machine::StartTunnel& a) {
                               FUZZ_CHECK(!holdsControl(a.host));
                               std::vector<Address> reached;
                               for (const auto& text : a.addresses) {
                                   const auto address = numeric(text);
                                   FUZZ_CHECK(address.has_value());
                                   reached.push_back(*address);
                               }
                               FUZZ_CHECK(!setup.forbidden(a.host, a.port, reached));
                               FUZZ_CHECK(!setup.forbidden(a.host, a.port, resolve(a.host)));
                               handedOff = true;
                           },
                           [&](const Machine::StartInterception& a) {
                               FUZZ_CHECK(!holdsControl(a.host));
                               FUZZ_CHECK(!setup.forbidden(a.host, a.port, resolve(a.host)));
                               handedOff = true;
                           },
                           [](const auto&) {},
                       },
                       action);
        }
    }
    return 0;
}
