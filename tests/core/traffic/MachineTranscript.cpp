#include "tests/core/traffic/MachineTranscript.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/common/Overloaded.h"

namespace zentrol::test {

std::string CaptureMode::request(std::string_view method, std::string_view path, std::string_view headers,
                                 std::string_view body, std::string_view version) const
{
    const std::string target = decrypted() ? std::string(path) : "http://" + authority() + std::string(path);
    return fmt::format("{} {} {}\r\nHost: {}\r\n{}\r\n{}", method, target, version, authority(), headers, body);
}

std::string CaptureMode::upstream(std::string_view method, std::string_view path, std::string_view headers,
                                  std::string_view body) const
{
    return fmt::format("{} {} HTTP/1.1\r\nHost: {}\r\n{}\r\n{}", method, path, authority(),
                       headers, body);
}

std::string CaptureMode::connect() const
{
    return fmt::format("connectUpstream {}{}", authority(), decrypted() ? " tls" : "");
}

const std::vector<CaptureMode>& captureModes()
{
    static const std::vector<CaptureMode> modes{
        {"ProxyFromThisMachine", Machine::Context::proxy(9093), true, "h", 8080},
        {"ProxyFromTheNetwork", Machine::Context::proxy(9093), false, "h", 8080},
        {"DecryptedTunnel", Machine::Context::decrypted("h", 8443, 9093), true, "h", 8443},
    };
    return modes;
}

std::string escaped(std::string_view bytes)
{
    std::string out;
    for (char c : bytes) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

std::string describe(const Machine::Action& action, bool hideDecryptedTag)
{
    return std::visit(
        Overloaded{
            [](const Machine::ConnectUpstream& a) {
                return fmt::format("connectUpstream {}:{}{}", a.host, a.port, a.tls ? " tls" : "");
            },
            [](const Machine::SendUpstream& a) { return "sendUpstream " + escaped(a.bytes); },
            [](const Machine::SendClient& a) { return "sendClient " + escaped(std::string(a.view())); },
            [](const Machine::StartTunnel& a) {
                return fmt::format("startTunnel {}:{} @{} {}", a.host, a.port, fmt::join(a.addresses, ","),
                                   escaped(a.pending));
            },
            [](const Machine::StartInterception& a) {
                return fmt::format("startInterception {}:{} @{} {}", a.host, a.port, fmt::join(a.addresses, ","),
                                   escaped(a.pending));
            },
            [](const Machine::ResolveHost& a) { return fmt::format("resolveHost {}:{}", a.host, a.port); },
            [](const Machine::LoadLocalFile& a) { return fmt::format("loadLocalFile #{} {}", a.flowID, a.path); },
            [&](const Machine::Flow& a) {
                std::string text = fmt::format("flow #{} {}", a.flow.id, a.flow.state.title());
                if (a.flow.response) text += fmt::format(" {}", a.flow.response->status);
                for (FlowTag tag : a.flow.tags.list())
                    if (!(hideDecryptedTag && tag == FlowTag::decrypted)) text += fmt::format(" {}", rawValue(tag));
                return text;
            },
            [](const Machine::Paused& a) { return fmt::format("paused #{} {}", a.flowID, rawValue(a.phase)); },
            [](const Machine::CloseUpstream&) { return closeUpstream; },
            [](const Machine::CloseClient&) { return closeClient; },
            [](const Machine::RelayRaw&) { return relayRaw; },
        },
        action);
}

std::vector<std::string> describe(const Machine::Actions& actions, bool hideDecryptedTag)
{
    std::vector<std::string> out;
    for (const auto& action : actions) out.push_back(describe(action, hideDecryptedTag));
    return out;
}

std::string sendClient(std::string_view bytes) { return "sendClient " + escaped(bytes); }
std::string sendUpstream(std::string_view bytes) { return "sendUpstream " + escaped(bytes); }
std::string paused(int64_t id, std::string_view phase) { return fmt::format("paused #{} {}", id, phase); }

std::string flow(int64_t id, std::string_view state, std::string_view statusAndTags)
{
    return statusAndTags.empty() ? fmt::format("flow #{} {}", id, state)
                                 : fmt::format("flow #{} {} {}", id, state, statusAndTags);
}

std::string localReply(int64_t status, std::string_view text, bool keepAlive)
{
    auto [head, body] = HTTPResponseHead::localReply(status, text);
    if (keepAlive) head.headers.set("Connection", "keep-alive");
    return sendClient(head.serialized() + body);
}

Steps operator+(Steps first, const Steps& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

Steps getSent(const CaptureMode& m, std::string_view tags)
{
    return {
        {clientData(m.request("GET", "/a")), {m.connect(), flow(1, "Sending", tags)}},
        {upstreamConnected, {sendUpstream(m.upstream("GET", "/a"))}},
    };
}

Steps getAnswered(const CaptureMode& m)
{
    const std::string noContent = "HTTP/1.1 204 No Content\r\n\r\n";
    return getSent(m) + Steps{{upstreamData(noContent),
                               {sendClient(noContent), flow(1, "Receiving", "204"), flow(1, "Completed", "204")}}};
}

Machine makeMachine(const CaptureMode& mode, ProxyRuleSet rules, Machine::Options options)
{
    options.clientIsLocal = mode.clientIsLocal;
    auto counter = std::make_shared<int64_t>(0);
    return Machine(mode.context, std::move(rules), options, [counter] { return ++*counter; }, uint16_t{54321});
}

Machine::Actions play(Machine& machine, const std::vector<Step>& steps)
{
    Machine::Actions all;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(fmt::format("step {}", i + 1));
        auto actions = machine.handle(steps[i].input, Date::fromTimeIntervalSince1970(1000.0 + static_cast<double>(i)));
        EXPECT_EQ(describe(actions), steps[i].expected);
        all.insert(all.end(), std::make_move_iterator(actions.begin()), std::make_move_iterator(actions.end()));
        // As the engine does: the next step fills this list's storage, so a
        // list that came back holding old actions shows in the next step.
        Machine::recycle(std::move(actions));
    }
    return all;
}

ProxyFlow lastFlow(const Machine::Actions& actions, int64_t id)
{
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        if (const auto* f = std::get_if<Machine::Flow>(&*it); f && f->flow.id == id) return f->flow;
    ADD_FAILURE() << "no flow #" << id;
    return {};
}

}  // namespace zentrol::test
