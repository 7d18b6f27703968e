#include "Zentrol/TrafficViews/FlowPresentation.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/system/ZentrolFormat.h"
#include "core/traffic/ContentCategory.h"

namespace zentrol::FlowPresentation {

std::string durationText(double seconds)
{
    if (seconds < 1) return fmt::format("{} ms", static_cast<int64_t>(std::trunc(seconds * 1000)));
    return fmt::format("{:.2f} s", seconds);
}

std::string millisecondsText(double seconds) { return fmt::format("{:.1f} ms", seconds * 1000); }

StateMark stateMark(const ProxyFlow& flow, bool paused)
{
    if (paused) return {"pause.circle.fill", Tone::elevated};
    if (flow.isPinned) return {"pin.fill", Tone::accent};
    if (flow.tags.contains(FlowTag::tunnel)) return {"lock", Tone::textTertiary};
    if (flow.tags.contains(FlowTag::mapLocal) || flow.tags.contains(FlowTag::mapRemote))
        return {"arrow.triangle.branch", Tone::accent};
    if (flow.tags.contains(FlowTag::blocked)) return {"nosign", Tone::critical};
    return {};
}

std::string statusText(const ProxyFlow& flow)
{
    switch (flow.state.kind) {
    case FlowState::Kind::failed: return "Error";
    case FlowState::Kind::tunnelled: return "Tunnel";
    case FlowState::Kind::pausedRequest:
    case FlowState::Kind::pausedResponse: return "Paused";
    default: break;
    }
    if (!flow.response) return "…";
    return std::to_string(flow.response->status);
}

Tone statusTone(const ProxyFlow& flow)
{
    switch (flow.statusClass()) {
    case StatusClass::serverError:
    case StatusClass::failed: return Tone::critical;
    case StatusClass::clientError: return Tone::elevated;
    default: return Tone::textSecondary;
    }
}

std::pair<std::string, std::string> hostPath(const ProxyFlow& flow)
{
    if (isMethod(flow.request->method, "CONNECT")) return {flow.target.authority(), {}};
    return {flow.target.authority(), flow.target.path};
}

std::string typeText(const ProxyFlow& flow) { return std::string(title(flow.category())); }

std::string sizeText(const ProxyFlow& flow)
{
    if (!flow.response) return "—";
    return ZentrolFormat::bytes(static_cast<uint64_t>(std::max<int64_t>(flow.responseBodySize, 0)));
}

std::string timeText(const ProxyFlow& flow)
{
    if (!flow.timings.end) return "…";
    return durationText(*flow.timings.end - flow.timings.start);
}

std::string accessibleText(const ProxyFlow& flow)
{
    std::string method = flow.request->method;
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
    return method + " " + flow.displayURL() + ", status " + statusText(flow);
}

std::optional<std::string> statusLine(const ProxyFlow& flow)
{
    if (!flow.response) return std::nullopt;
    return std::to_string(flow.response->status) + " " + flow.response->reason;
}

std::optional<std::string> clientText(const ProxyFlow& flow)
{
    if (!flow.appName) return std::nullopt;
    if (!flow.pid) return *flow.appName;
    return *flow.appName + " (" + std::to_string(*flow.pid) + ")";
}

std::string appText(const ProxyFlow& flow) { return flow.appName.value_or("—"); }

std::vector<std::string> tagChips(const FlowTags& tags)
{
    std::vector<std::string> names;
    for (FlowTag tag : tags.list()) names.emplace_back(rawValue(tag));
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::string> tunnelHint(const ProxyFlow& flow)
{
    if (flow.state.kind != FlowState::Kind::tunnelled) return std::nullopt;
    return "This HTTPS connection was tunnelled untouched. Add " + flow.target.host +
           " to the SSL Proxying list (and trust the Zentrol certificate) to see its requests.";
}

std::optional<std::string> cutText(const ProxyFlow& flow)
{
    if (!flow.requestBodyCut) return std::nullopt;
    return "Request body cut short after " +
           ZentrolFormat::bytes(static_cast<uint64_t>(std::max<int64_t>(flow.requestBodySize, 0)));
}

NameValue setCookieRow(const SetCookie& cookie)
{
    if (cookie.attributes.empty()) return {cookie.name, cookie.value};
    std::string joined;
    for (const auto& attribute : cookie.attributes) {
        if (!joined.empty()) joined += "; ";
        joined += attribute.value.empty() ? attribute.name : attribute.name + "=" + attribute.value;
    }
    return {cookie.name, cookie.value + "  ·  " + joined};
}

TimingModel timing(const FlowTimings& timings)
{
    TimingModel model;
    const auto phases = timings.phases();
    double sum = 0;
    for (const auto& phase : phases) sum += phase.second;
    const double total = timings.end ? *timings.end - timings.start : sum;
    const double scale = std::max(total, 0.000001);
    for (const auto& [name, seconds] : phases) {
        double fraction = seconds / scale;
        if (std::isnan(fraction)) fraction = 0;
        model.rows.push_back({name, seconds, fraction, millisecondsText(seconds)});
    }
    model.total = timings.end ? millisecondsText(*timings.end - timings.start) : "in progress";
    model.reused = timings.reusedConnection;
    return model;
}

ReadinessLabel readinessLabel(DecryptionReadiness readiness, const ProxyRuleSet& rules)
{
    const std::string help(message(readiness));
    switch (readiness) {
    case DecryptionReadiness::noCertificate: return {"lock.open", "HTTPS not decrypted", false, help};
    case DecryptionReadiness::notTrusted: return {"exclamationmark.lock", "Certificate not trusted", true, help};
    case DecryptionReadiness::ready: break;
    }
    const auto enabled = std::count_if(rules.sslProxying.begin(), rules.sslProxying.end(),
                                       [](const SSLProxyingEntry& entry) { return entry.enabled; });
    return {"lock", "SSL Proxying: " + std::to_string(enabled) + " domains", false, help};
}

EmptyDetail emptyDetail(bool hasFlows, bool running, CaptureMode mode, int64_t port)
{
    if (hasFlows) return {"Select a request.", std::nullopt};
    EmptyDetail detail;
    detail.title = running ? "Waiting for traffic…" : "Start capture to see HTTP(S) requests.";
    if (mode == CaptureMode::manual)
        detail.hint = "Point a device or simulator at 127.0.0.1:" + std::to_string(port) + ".";
    else
        detail.hint = "Apps that use the system proxy show up here. HTTPS stays encrypted unless the domain is on "
                      "your SSL Proxying list.";
    return detail;
}

std::optional<std::string> bannerMessage(const std::optional<std::string>& error,
                                         const std::optional<std::string>& recovery,
                                         const std::optional<std::string>& certificateDamage)
{
    return error ? error : recovery ? recovery : certificateDamage;
}

std::string composeFailureText(const ComposeRequest::Failure& failure)
{
    using K = ComposeRequest::Failure::Kind;
    switch (failure.kind) {
    case K::missingRequestLine: return "Can’t send: missingRequestLine";
    case K::badURL: return "Can’t send: badURL";
    case K::badHeader: return "Can’t send: badHeader(\"" + failure.line + "\")";
    }
    return "Can’t send: missingRequestLine";
}

std::string countText(size_t shown, size_t total) { return std::to_string(shown) + "/" + std::to_string(total); }

}  // namespace zentrol::FlowPresentation
