#include "platform/linux/CurlUpdateTransport.h"

#include <algorithm>
#include <cctype>

namespace zentrol {

namespace {

bool isHTTPS(const std::string& url)
{
    std::string scheme = url.substr(0, 8);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "https://";
}

std::string lastLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const auto cut = text.find_last_of('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

}  // namespace

CurlUpdateTransport::CurlUpdateTransport(ToolRunner& runner, std::optional<std::string> caFile, double timeoutSeconds)
    : runner_(runner), caFile_(std::move(caFile)), timeoutSeconds_(timeoutSeconds)
{
}

Expected<std::string, std::string> CurlUpdateTransport::fetch(const std::string& url, uint64_t maxBytes)
{
    if (!isHTTPS(url)) return Unexpected{"Updates are only fetched over https: " + url};
    ToolRequest request;
    request.path = "curl";
    request.arguments = {"--silent", "--show-error", "--fail", "--location", "--max-redirs", "5",
                         "--proto", "=https", "--proto-redir", "=https",
                         "--max-time", std::to_string(static_cast<int>(timeoutSeconds_)),
                         "--max-filesize", std::to_string(maxBytes)};
    if (caFile_) {
        request.arguments.push_back("--cacert");
        request.arguments.push_back(*caFile_);
    }
    request.arguments.push_back(url);
    request.timeoutSeconds = timeoutSeconds_ + 5;
    request.maxOutputBytes = maxBytes + 1;
    const ToolResult result = runner_.run(request);
    if (result.status == ToolResult::Status::failedToStart)
        return Unexpected{std::string("curl isn’t installed, so updates can’t be downloaded.")};
    if (result.outputTruncated || result.standardOutput.size() > maxBytes)
        return Unexpected{std::string("The download is larger than expected.")};
    if (!result.succeeded()) {
        const std::string detail = lastLine(result.standardError);
        return Unexpected{detail.empty() ? result.failureSentence("curl") : "The download failed (" + detail + ")."};
    }
    return result.standardOutput;
}

}  // namespace zentrol
