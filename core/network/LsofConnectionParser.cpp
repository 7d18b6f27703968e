#include "core/network/LsofConnectionParser.h"

#include <optional>
#include <unordered_set>

#include "core/common/AsciiText.h"
#include "core/common/DecimalText.h"
#include "core/network/diagnostics/ToolOutputLines.h"

namespace zentrol {
namespace {

struct PendingFile {
    std::optional<std::string> type, protocol, name, tcpState;
};

class Reader {
public:
    std::vector<NetworkConnection> read(std::string_view text)
    {
        for (const auto line : ToolOutputLines::split(text)) {
            const char tag = line.front();
            const std::string_view value = line.substr(1);
            switch (tag) {
            case 'p':
                flush();
                pid_ = DecimalText::parse<int32_t>(value);
                command_.clear();
                break;
            case 'c': command_ = value; break;
            case 'f':
                flush();
                file_ = PendingFile{};
                break;
            case 't': if (file_) file_->type = std::string(value); break;
            case 'P': if (file_) file_->protocol = std::string(value); break;
            case 'n': if (file_) file_->name = std::string(value); break;
            case 'T':
                if (file_ && value.starts_with("ST=")) file_->tcpState = std::string(value.substr(3));
                break;
            default: break;
            }
        }
        flush();
        return std::move(out_);
    }

private:
    void flush()
    {
        std::optional<PendingFile> file = std::move(file_);
        file_.reset();
        if (!pid_ || !file || !file->name || !file->protocol) return;

        const std::string protocol = AsciiText::lowercased(*file->protocol);
        TransportProtocol proto;
        if (protocol.starts_with("tcp")) proto = TransportProtocol::tcp;
        else if (protocol.starts_with("udp")) proto = TransportProtocol::udp;
        else if (protocol.starts_with("quic")) proto = TransportProtocol::quic;
        else return;

        const std::string_view name = *file->name;
        const size_t arrow = name.find("->");
        const auto local = NetworkEndpoint::parse(name.substr(0, arrow));
        if (!local) return;
        std::optional<NetworkEndpoint> remote;
        if (arrow != std::string_view::npos) {
            const std::string_view rest = name.substr(arrow + 2);
            remote = NetworkEndpoint::parse(rest.substr(0, rest.find("->")));
        }

        NetworkConnection c;
        c.pid = *pid_;
        c.processName = command_;
        c.state = parseConnectionState(file->tcpState);
        if (proto == TransportProtocol::tcp && c.state == ConnectionState::none && !remote) c.state = ConnectionState::listen;
        c.proto = refined(proto, *local, remote);
        c.ipVersion = file->type == "IPv6" ? 6 : 4;
        c.local = *local;
        c.remote = std::move(remote);
        if (emitted_.insert(c.id()).second) out_.push_back(std::move(c));
    }

    std::optional<int32_t> pid_;
    std::string command_;
    std::optional<PendingFile> file_;
    std::unordered_set<ConnectionKey, ConnectionKeyHash> emitted_;
    std::vector<NetworkConnection> out_;
};

}  // namespace

const std::vector<std::string>& LsofConnectionParser::arguments()
{
    static const std::vector<std::string> args{"-nP", "-i", "-F", "pcftPTn"};
    return args;
}

std::vector<NetworkConnection> LsofConnectionParser::parse(std::string_view text) { return Reader().read(text); }

}  // namespace zentrol
