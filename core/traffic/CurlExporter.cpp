#include "core/traffic/CurlExporter.h"

#include <array>
#include <vector>

#include <fmt/format.h>

#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"
#include "core/process/ShellQuote.h"

namespace zentrol {
namespace {

// Hop-by-hop and framing fields that curl writes itself.
constexpr std::array<std::string_view, 8> droppedHeaders = {
    "content-length", "host", "connection", "proxy-connection", "keep-alive", "transfer-encoding", "te", "upgrade"};

bool isDropped(std::string_view name)
{
    const std::string lower = UnicodeText::lowercased(name);
    for (const auto dropped : droppedHeaders)
        if (lower == dropped) return true;
    return false;
}

}  // namespace

std::string CurlExporter::command(const ProxyTarget& target, const HTTPRequestHead& request, std::string_view body)
{
    std::vector<std::string> arguments{"curl"};
    const std::string method = UnicodeText::uppercased(request.method);
    if (method == "HEAD") arguments.emplace_back("--head");
    else if (method != "GET" || !body.empty()) arguments.push_back("-X " + ShellQuote::singleQuoted(method));
    arguments.push_back(ShellQuote::singleQuoted(target.url()));

    bool acceptsEncoding = false;
    for (const auto& field : request.headers) {
        if (isDropped(field.name)) continue;
        arguments.push_back("-H " + ShellQuote::singleQuoted(field.name + ": " + field.value));
        if (UnicodeText::lowercased(field.name) == "accept-encoding") acceptsEncoding = true;
    }
    if (acceptsEncoding) arguments.emplace_back("--compressed");

    if (!body.empty()) {
        // --data-raw, not --data-binary: curl reads a body that starts with
        // "@" as the name of a file to upload.
        if (Utf8::isValid(body) && body.find('\0') == std::string_view::npos)
            arguments.push_back("--data-raw " + ShellQuote::singleQuoted(body));
        else
            arguments.push_back(
                fmt::format("--data-binary @request-body.bin  # binary body ({} bytes) not inlined", body.size()));
    }

    std::string out;
    for (size_t i = 0; i < arguments.size(); ++i) out += (i == 0 ? "" : " \\\n  ") + arguments[i];
    return out;
}

std::string CurlExporter::command(const ProxyFlow& flow)
{
    return command(flow.target, flow.request, flow.requestBody);
}

}  // namespace zentrol
