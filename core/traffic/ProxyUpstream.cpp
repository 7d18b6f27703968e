#include "core/traffic/ProxyUpstream.h"

namespace zentrol {

ProxyUpstream::ProxyUpstream(UpstreamEndpoint endpoint, std::string method) : endpoint_(std::move(endpoint))
{
    parser_.noteRequest(std::move(method));
}

void ProxyUpstream::send(std::string bytes, proxy::Actions& out)
{
    if (bytes.empty()) return;
    if (connected_) out.push_back(proxy::SendUpstream{std::move(bytes)});
    else outbox_.push_back(std::move(bytes));
}

void ProxyUpstream::markConnected(proxy::Actions& out)
{
    connected_ = true;
    for (auto& chunk : outbox_) out.push_back(proxy::SendUpstream{std::move(chunk)});
    outbox_.clear();
}

}  // namespace zentrol
