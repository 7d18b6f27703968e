#include "core/network/docker/DockerContainer.h"

#include <algorithm>
#include <unordered_set>

#include "core/common/UnicodeText.h"

namespace zentrol {
namespace {

}  // namespace

std::string DockerPort::label() const
{
    if (!publicPort) return std::to_string(privatePort) + "/" + proto;
    if (*publicPort == privatePort) return ":" + std::to_string(privatePort);
    return ":" + std::to_string(*publicPort) + " \xE2\x86\x92 " + std::to_string(privatePort);
}

std::string DockerContainer::shortID() const { return UnicodeText::characterPrefix(id, 12); }

std::string DockerContainer::displayName() const { return composeService ? *composeService : name; }

std::string DockerContainer::shortImage() const
{
    std::string_view reference = image;
    if (const size_t at = reference.find('@'); at != std::string_view::npos) reference = reference.substr(0, at);
    if (reference.starts_with("sha256:")) return UnicodeText::characterPrefix(reference.substr(7), 12);

    std::vector<std::string_view> pieces;
    for (size_t start = 0; start <= reference.size();) {
        const size_t slash = reference.find('/', start);
        const size_t end = slash == std::string_view::npos ? reference.size() : slash;
        if (end > start) pieces.push_back(reference.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    if (pieces.size() >= 3 && pieces[0].find_first_of(".:") != std::string_view::npos) {
        std::string out;
        for (size_t i = 1; i < pieces.size(); ++i) {
            if (i > 1) out += '/';
            out += pieces[i];
        }
        return out;
    }
    return std::string(reference);
}

std::optional<DockerHealth> DockerContainer::health() const
{
    const std::string lower = UnicodeText::lowercased(status);
    if (lower.find("(unhealthy)") != std::string::npos) return DockerHealth::unhealthy;
    if (lower.find("(healthy)") != std::string::npos) return DockerHealth::healthy;
    if (lower.find("(health: starting)") != std::string::npos) return DockerHealth::starting;
    return std::nullopt;
}

std::string DockerContainer::statusText() const
{
    if (state == DockerContainerState::paused) return "Paused";
    std::string_view text = status;
    if (isRunningOrRestarting(state) && text.ends_with(')')) {
        if (const size_t note = text.rfind(" ("); note != std::string_view::npos) text = text.substr(0, note);
    }
    return std::string(UnicodeText::trimmingHorizontalSpace(text));
}

std::vector<DockerPort> DockerContainer::publishedPorts() const
{
    std::unordered_set<std::string> seen;
    std::vector<DockerPort> out;
    for (const auto& port : ports) {
        if (!port.publicPort) continue;
        const std::string key =
            std::to_string(*port.publicPort) + "/" + std::to_string(port.privatePort) + "/" + port.proto;
        if (!seen.insert(key).second) continue;
        DockerPort kept = port;
        kept.ip.reset();
        out.push_back(std::move(kept));
    }
    std::stable_sort(out.begin(), out.end(), [](const DockerPort& a, const DockerPort& b) {
        const uint16_t pa = a.publicPort.value_or(0), pb = b.publicPort.value_or(0);
        if (pa != pb) return pa < pb;
        return a.proto < b.proto;
    });
    return out;
}

}  // namespace zentrol
