// The HTTP/1.1 message parser: the same events and the same error whatever
// sizes the bytes arrive in (within its limits), and every head it reads
// survives being written out and read again. A request parser that waits
// after an offer to switch reads what one that reads on reads, up to there.
#include <algorithm>
#include <vector>

#include "core/traffic/HTTPMessageParser.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;
using Parser = HTTPMessageParser;
using Event = Parser::Event;

namespace {

struct Outcome {
    std::vector<Event> events;  // adjacent body pieces joined
    std::optional<HTTPParseError> error;
    std::string rest;  // takeBuffer() after a CONNECT head or an offer it waits after
};

void append(std::vector<Event>& into, std::vector<Event> events)
{
    for (Event& event : events) {
        FUZZ_CHECK(event.type() != Event::Type::body || !event.bytes().empty());
        if (event.type() == Event::Type::body && !into.empty() && into.back().type() == Event::Type::body)
            into.back().bytes() += event.bytes();
        else
            into.push_back(std::move(event));
    }
}

Parser makeParser(Parser::Kind kind, const std::vector<std::string>& methods, bool wait = false)
{
    Parser parser(kind, wait ? Parser::AfterUpgradeOffer::wait : Parser::AfterUpgradeOffer::readOn);
    for (const auto& m : methods) parser.noteRequest(m);
    return parser;
}

// Feeds the pieces in order; after an error nothing more is fed.
Outcome run(Parser::Kind kind, const std::vector<std::string>& methods, std::string_view bytes,
            const std::vector<size_t>& cuts, bool wait)
{
    Parser parser = makeParser(kind, methods, wait);
    Outcome out;
    size_t at = 0;
    for (size_t i = 0; i <= cuts.size(); ++i) {
        const size_t end = i < cuts.size() ? std::min(cuts[i], bytes.size()) : bytes.size();
        if (end < at) continue;
        auto events = parser.parse(bytes.substr(at, end - at));
        at = end;
        if (!events) {
            out.error = events.error();
            return out;
        }
        append(out.events, std::move(*events));
    }
    if (parser.waitsAfterRequest()) out.rest = parser.takeBuffer();
    append(out.events, parser.finish());
    return out;
}

void checkReparse(Parser::Kind kind, const Event& event, const std::vector<std::string>& methods)
{
    Parser again = makeParser(kind, methods);
    const std::string written = event.type() == Event::Type::requestHead ? event.request().serialized()
                                                                          : event.response().serialized();
    auto events = again.parse(written);
    FUZZ_CHECK(events.hasValue());
    FUZZ_CHECK(!events->empty());
    const Event& first = events->front();
    // A request's framing comes from its head alone; a response's depends on
    // the request it answers, which the second reading stands in for.
    if (event.type() == Event::Type::requestHead) FUZZ_CHECK(first == event);
    else FUZZ_CHECK(first.type() == event.type() && first.response() == event.response());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Input: a setup byte (bit 0: responses; for responses bits 1-2: how
    // many requests were sent, bits 3-4, 5-6 and 7 their methods; for
    // requests bit 1: the parser waits after an offer to switch), four bytes
    // that choose the cuts, then the bytes of the stream.
    if (size < 5) return 0;
    const uint8_t setup = data[0];
    const auto kind = (setup & 1) ? Parser::Kind::response : Parser::Kind::request;
    std::vector<std::string> methods;
    if (kind == Parser::Kind::response) {
        static const char* names[] = {"GET", "HEAD", "CONNECT", "POST"};
        const int count = (setup >> 1) & 3;
        for (int i = 0; i < count; ++i) methods.push_back(names[(setup >> (3 + 2 * i)) & 3]);
    }
    const uint32_t seed = data[1] | data[2] << 8 | data[3] << 16 | uint32_t(data[4]) << 24;
    const std::string bytes(fuzz::text(data + 5, size - 5));

    const bool wait = kind == Parser::Kind::request && (setup & 2);
    const Outcome whole = run(kind, methods, bytes, {}, wait);
    if (wait) {
        // Waiting only ends the reading early, at the end of a message.
        const Outcome reading = run(kind, methods, bytes, {}, false);
        const size_t shared = std::min(whole.events.size(), reading.events.size());
        FUZZ_CHECK(std::equal(whole.events.begin(), whole.events.begin() + static_cast<ptrdiff_t>(shared),
                              reading.events.begin()));
        if (!reading.error && !whole.error) FUZZ_CHECK(whole.events.size() <= reading.events.size());
    }

    // Cuts drawn from the seed, then every byte on its own for small inputs.
    std::vector<size_t> cuts;
    uint32_t state = seed | 1;
    for (size_t at = 0; at < bytes.size();) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        at += 1 + state % 64;
        cuts.push_back(at);
    }
    std::vector<std::vector<size_t>> splits{cuts};
    if (bytes.size() <= 512) {
        std::vector<size_t> single;
        for (size_t i = 1; i < bytes.size(); ++i) single.push_back(i);
        splits.push_back(single);
    }
    // The limits count buffered bytes: a chunk-size line of 1024 bytes or
    // more, or a head or trailer line past 65536, fails when it trickles in
    // but passes when its line end comes in the same call. Only input within
    // the limits reads the same however it is cut.
    size_t longestLine = 0;
    for (size_t at = 0; at <= bytes.size();) {
        const size_t end = std::min(bytes.find("\r\n", at), bytes.size());
        longestLine = std::max(longestLine, end - at);
        at = end + 2;
    }
    if (longestLine >= Parser::maxChunkSizeLine || bytes.size() > Parser::maxHeadBytes) splits.clear();
    for (const auto& split : splits) {
        const Outcome pieces = run(kind, methods, bytes, split, wait);
        FUZZ_CHECK(pieces.error == whole.error);
        if (!whole.error) FUZZ_CHECK(pieces.events == whole.events && pieces.rest == whole.rest);
    }

    if (!whole.error) {
        for (const Event& event : whole.events) {
            if (event.type() == Event::Type::requestHead || event.type() == Event::Type::responseHead) {
                // A response is read again as the answer to HEAD, whose
                // framing never fails, so only the head itself is judged.
                std::vector<std::string> again;
                if (kind == Parser::Kind::response) again = {"HEAD"};
                checkReparse(kind, event, again);
            }
        }
    }
    return 0;
}
