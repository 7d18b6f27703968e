#include "core/traffic/CurlExporter.h"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>

#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"
#include "core/process/ShellQuote.h"
#include "core/traffic/HTTPBodyFraming.h"
#include "core/traffic/RequestBodyNotes.h"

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

// The longest argument the kernel hands a program, less its final NUL.
constexpr size_t maxArgumentBytes = 128 * 1024 - 1;

bool holdsNUL(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// curl reads [] and {} in an address as ranges and lists of addresses.
bool globs(std::string_view url) { return url.find_first_of("[]{}") != std::string_view::npos; }

// A NUL can't be in an argument: the address keeps its place as %00.
std::string withoutNUL(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\0') out += "%00";
        else out.push_back(c);
    }
    return out;
}

// A name as a comment shows it: control characters as \xHH, so none can
// end the comment line, and bytes that aren't UTF-8 as U+FFFD.
std::string printable(std::string_view text)
{
    std::string out;
    for (const char c : Utf8::sanitized(text)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) out += fmt::format("\\x{:02X}", byte);
        else out.push_back(c);
    }
    return out;
}

}  // namespace

std::string CurlExporter::command(const ProxyTarget& target, const HTTPRequestHead& request, std::string_view body,
                                  std::optional<int64_t> sentBodySize, bool bodyCut)
{
    std::vector<std::string> arguments{"curl"};
    std::vector<std::string> notes;
    const std::string method = UnicodeText::uppercased(request.method);
    const bool bodySent = !body.empty() || sentBodySize.value_or(0) > 0;
    if (method == "HEAD") arguments.emplace_back("--head");
    else if (method != "GET" || bodySent) arguments.push_back("-X " + ShellQuote::word(withoutNUL(method)));
    if (holdsNUL(method)) notes.emplace_back("The method holds a NUL byte, which no command line can carry: it is written as %00.");

    const std::string url = target.url();
    if (globs(url)) arguments.emplace_back("--globoff");
    arguments.push_back(ShellQuote::word(withoutNUL(url)));
    if (holdsNUL(url)) notes.emplace_back("The address holds a NUL byte, which no command line can carry: it is written as %00.");

    bool acceptsEncoding = false;
    // A body that went chunked goes chunked again: curl chunks an upload
    // given that field, and then sends no Content-Length of its own.
    const bool chunked = !body.empty() && HTTPBodyFraming::endsChunked(request.headers);
    for (const auto& field : request.headers) {
        const bool framing = chunked && UnicodeText::lowercased(field.name) == "transfer-encoding";
        if (isDropped(field.name) && !framing) continue;
        if (holdsNUL(field.name) || holdsNUL(field.value)) {
            notes.push_back(fmt::format("The header “{}” isn’t copied: it holds a NUL byte, which no command line can carry.",
                                        printable(field.name)));
            continue;
        }
        // "Name:" with nothing after it takes the header away; "Name;" sends
        // it empty.
        const std::string header = field.value.empty() ? field.name + ";" : field.name + ": " + field.value;
        arguments.push_back("-H " + ShellQuote::word(header));
        if (UnicodeText::lowercased(field.name) == "accept-encoding") acceptsEncoding = true;
    }
    if (acceptsEncoding) arguments.emplace_back("--compressed");

    bool inlined = false;
    if (!body.empty()) {
        // --data-raw, not --data-binary: curl reads a body that starts with
        // "@" as the name of a file to upload.
        if (!Utf8::isValid(body) || holdsNUL(body))
            arguments.push_back(
                fmt::format("--data-binary @request-body.bin  # binary body ({} bytes) not inlined", body.size()));
        else if (body.size() > maxArgumentBytes)
            arguments.push_back(
                fmt::format("--data-binary @request-body.bin  # body ({} bytes) too long to inline", body.size()));
        else {
            arguments.push_back("--data-raw " + ShellQuote::word(body));
            inlined = true;
        }
    }
    // A size below the kept bytes' says nothing more of them.
    const auto kept = static_cast<int64_t>(body.size());
    const RequestBodyNotes::Body said{kept, std::max(sentBodySize.value_or(0), kept), bodyCut, inlined || body.empty()};
    for (auto& note : RequestBodyNotes::of(said, "this command", "command")) notes.push_back(std::move(note));

    std::string out;
    for (size_t i = 0; i < arguments.size(); ++i) out += (i == 0 ? "" : " \\\n  ") + arguments[i];
    // After the last argument: a comment ends a continued line.
    for (const auto& note : notes) out += "\n# " + note;
    return out;
}

std::string CurlExporter::command(const ProxyFlow& flow)
{
    return command(flow.target, flow.request, flow.requestBody, flow.requestBodySize, flow.requestBodyCut);
}

}  // namespace zentrol
