#include "core/traffic/RequestBodyNotes.h"

#include <algorithm>

#include <fmt/format.h>

namespace zentrol {
namespace {

std::string byteCount(int64_t count) { return count == 1 ? "1 byte" : fmt::format("{} bytes", count); }

}  // namespace

std::vector<std::string> RequestBodyNotes::of(const Body& body, std::string_view sender, std::string_view kind)
{
    std::vector<std::string> notes;
    if (body.cut) {
        const int64_t came = std::max(body.sentSize, body.kept);
        const std::string cannot = fmt::format("no {} can send a body that stops part way", kind);
        if (came == 0)
            notes.push_back(fmt::format("The request’s body was cut short before any of it came, and {}: {} sends "
                                        "none of it.",
                                        cannot, sender));
        else if (body.sendsKept && came == body.kept)
            notes.push_back(fmt::format("The request’s body was cut short after {}, and {}: {} sends those bytes as "
                                        "a whole body.",
                                        byteCount(came), cannot, sender));
        else
            notes.push_back(fmt::format("The request’s body was cut short after {}, and {}.", byteCount(came), cannot));
    }
    if (body.sentSize > body.kept) {
        if (body.kept == 0)
            notes.push_back(fmt::format("The request body ({}) wasn’t kept, so {} sends none of it.",
                                        byteCount(body.sentSize), sender));
        else if (body.sendsKept)
            notes.push_back(fmt::format("The request body ({}) was kept only in part: {} sends its first {}.",
                                        byteCount(body.sentSize), sender, byteCount(body.kept)));
        else
            notes.push_back(fmt::format("The request body ({}) was kept only in part: its first {} {} all there is "
                                        "to send.",
                                        byteCount(body.sentSize), byteCount(body.kept), body.kept == 1 ? "is" : "are"));
    }
    return notes;
}

RequestBodyNotes::Body RequestBodyNotes::of(const ProxyFlow& flow)
{
    return {static_cast<int64_t>(flow.requestBody.size()), flow.requestBodySize, flow.requestBodyCut, true};
}

std::vector<std::string> RequestBodyNotes::forRepeat(const ProxyFlow& flow)
{
    return of(of(flow), "Repeat", "request");
}

}  // namespace zentrol
