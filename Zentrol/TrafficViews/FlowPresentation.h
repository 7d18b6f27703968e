#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/common/StatusLevel.h"
#include "core/traffic/CaptureMode.h"
#include "core/traffic/ComposeRequest.h"
#include "core/traffic/CookieParser.h"
#include "core/traffic/DecryptionReadiness.h"
#include "core/traffic/FlowTimings.h"
#include "core/traffic/ProxyFlow.h"
#include "core/traffic/ProxyMachineIO.h"
#include "core/traffic/ProxyRuleSet.h"

namespace zentrol {

// The texts and marks the inspector's views draw for flows and for the
// store's state; views paint these and nothing else, so a test reads them.
namespace FlowPresentation {

// "234 ms" below a second (cut toward zero), else "1.50 s".
std::string durationText(double seconds);
// "12.3 ms": milliseconds with one decimal, a point whatever the locale.
std::string millisecondsText(double seconds);

// The list row's colour roles, resolved by the view.
enum class Tone { text, textSecondary, textTertiary, accent, elevated, critical };

struct StateMark {
    std::string symbol;  // empty: no mark, the column stays
    Tone tone = Tone::textSecondary;
    friend bool operator==(const StateMark&, const StateMark&) = default;
};
StateMark stateMark(const ProxyFlow& flow, bool paused);
std::string statusText(const ProxyFlow& flow);
Tone statusTone(const ProxyFlow& flow);
// The authority, and the path unless the method is CONNECT.
std::pair<std::string, std::string> hostPath(const ProxyFlow& flow);
std::string typeText(const ProxyFlow& flow);
std::string sizeText(const ProxyFlow& flow);
std::string timeText(const ProxyFlow& flow);
std::string accessibleText(const ProxyFlow& flow);

// The flow detail's header.
std::optional<std::string> statusLine(const ProxyFlow& flow);  // "200 OK"
std::optional<std::string> clientText(const ProxyFlow& flow);  // "curl (412)"
std::string appText(const ProxyFlow& flow);                     // the App column: "curl", or "—"
std::vector<std::string> tagChips(const FlowTags& tags);       // sorted by raw name
std::optional<std::string> tunnelHint(const ProxyFlow& flow);
inline constexpr const char* truncatedText = "Body truncated (8 MB kept)";
// "Request body cut short after 10 B" for a flow that ended before its
// request's body did.
std::optional<std::string> cutText(const ProxyFlow& flow);
// The value column of a response cookie: "7  ·  Path=/; Secure".
NameValue setCookieRow(const SetCookie& cookie);

// One row of the timing pane.
struct TimingRow {
    std::string name;
    double seconds = 0;
    double fraction = 0;  // of the track; the view keeps at least 2 points
    std::string text;     // "12.3 ms"
};
struct TimingModel {
    std::vector<TimingRow> rows;
    std::string total;  // "45.0 ms" or "in progress"
    bool reused = false;
};
TimingModel timing(const FlowTimings& timings);
inline constexpr const char* reusedNote = "Reused an open connection (no connect phase).";
inline constexpr const char* connectNote =
    "Connect includes DNS lookup and, for HTTPS, the TLS handshake with the server.";

// The header row's readiness button.
struct ReadinessLabel {
    std::string symbol;
    std::string title;
    bool warning = false;
    std::string help;
    friend bool operator==(const ReadinessLabel&, const ReadinessLabel&) = default;
};
ReadinessLabel readinessLabel(DecryptionReadiness readiness, const ProxyRuleSet& rules);

// The detail pane with nothing to show.
struct EmptyDetail {
    std::string title;
    std::optional<std::string> hint;
    friend bool operator==(const EmptyDetail&, const EmptyDetail&) = default;
};
EmptyDetail emptyDetail(bool hasFlows, bool running, CaptureMode mode, int64_t port);

// The banner's message: the error, else the recovery message, else the
// sentence of a certificate it couldn't read.
std::optional<std::string> bannerMessage(const std::optional<std::string>& error,
                                         const std::optional<std::string>& recovery,
                                         const std::optional<std::string>& certificateDamage = std::nullopt);
// The compose sheet's refusal: "Can’t send: badHeader(\"Foo\")".
std::string composeFailureText(const ComposeRequest::Failure& failure);

// "12/40".
std::string countText(size_t shown, size_t total);

inline constexpr const char* captureHelpAutomatic =
    "Starts the local proxy and points this Mac’s HTTP/HTTPS proxy at it (admin approval may be asked). Stop "
    "restores your settings.";
inline constexpr const char* captureHelpManual =
    "Starts the local proxy only. Point a device, simulator or app at the address shown.";

}  // namespace FlowPresentation

}  // namespace zentrol
