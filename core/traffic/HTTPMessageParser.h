#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/common/Expected.h"
#include "core/traffic/HTTPParseError.h"
#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/HTTPResponseHead.h"

namespace zentrol {

// Turns the bytes of one direction of an HTTP/1.1 connection into heads, body
// pieces and message ends, whatever sizes the bytes arrive in. Body bytes are
// handed out as they arrive; only an unfinished head or line is buffered.
class HTTPMessageParser {
public:
    enum class Kind { request, response };

    class Event {
    public:
        enum class Type { requestHead, responseHead, body, end };

        static Event requestHead(HTTPRequestHead head) { return Event(std::move(head)); }
        static Event responseHead(HTTPResponseHead head) { return Event(std::move(head)); }
        // A piece of body; never empty.
        static Event body(std::string bytes) { return Event(Body{std::move(bytes)}); }
        static Event end() { return Event(End{}); }

        Type type() const { return static_cast<Type>(value_.index()); }
        const HTTPRequestHead& request() const { return std::get<HTTPRequestHead>(value_); }
        HTTPRequestHead& request() { return std::get<HTTPRequestHead>(value_); }
        const HTTPResponseHead& response() const { return std::get<HTTPResponseHead>(value_); }
        HTTPResponseHead& response() { return std::get<HTTPResponseHead>(value_); }
        const std::string& bytes() const { return std::get<Body>(value_).bytes; }
        std::string& bytes() { return std::get<Body>(value_).bytes; }
        // How the body after a head is delimited, as the parser reads it.
        const HTTPBodyFraming& framing() const { return framing_; }

        friend bool operator==(const Event&, const Event&) = default;

    private:
        // Only the parser makes an empty head in place, in the list that
        // holds it, and fills it there.
        class InPlace {
            InPlace() = default;
            friend class HTTPMessageParser;
        };

    public:
        template <class T, class... Args>
        Event(InPlace, std::in_place_type_t<T> type, Args&&... args) : value_(type, std::forward<Args>(args)...)
        {
        }

    private:
        struct Body {
            std::string bytes;
            friend bool operator==(const Body&, const Body&) = default;
        };
        struct End {
            friend bool operator==(const End&, const End&) = default;
        };
        template <class T>
        explicit Event(T value) : value_(std::move(value))
        {
        }
        std::variant<HTTPRequestHead, HTTPResponseHead, Body, End> value_;
        HTTPBodyFraming framing_;
        friend class HTTPMessageParser;
    };

    static constexpr size_t maxHeadBytes = 65536;
    static constexpr size_t maxChunkSizeLine = 1024;

    // What a request parser does once a request that offers to switch
    // protocols (an HTTP/1.1 head with an Upgrade field) has ended: what
    // follows is the new protocol's if the server switches, so a parser that
    // waits keeps it unread until readOn() or takeBuffer().
    enum class AfterUpgradeOffer { readOn, wait };

    explicit HTTPMessageParser(Kind kind, AfterUpgradeOffer afterOffer = AfterUpgradeOffer::readOn)
        : kind_(kind), waitsAfterOffers_(afterOffer == AfterUpgradeOffer::wait)
    {
    }

    // The events the bytes complete. After an error the stream cannot be
    // resumed: the bytes read so far are gone.
    Expected<std::vector<Event>, HTTPParseError> parse(std::string_view bytes);
    // The same for bytes the caller gives up: a read that lies wholly inside
    // a body, as most reads of a large body do, becomes its body event as it is.
    Expected<std::vector<Event>, HTTPParseError> parseTaking(std::string bytes);
    // The same, keeping what the bytes completed before an error: the
    // messages ahead of a malformed one are whole and can still be served.
    std::optional<HTTPParseError> parse(std::string_view bytes, std::vector<Event>& events);
    std::optional<HTTPParseError> parseTaking(std::string bytes, std::vector<Event>& events);
    // Bytes of a head that has not ended wait (not the blank lines between
    // messages).
    bool holdsPartialHead() const { return state_ == State::head && !pending().empty(); }

    // A request sent on this connection, oldest first, so that the answers
    // to HEAD and CONNECT are framed right (response parsers only).
    void noteRequest(std::string method) { pendingMethods_.push_back(std::move(method)); }

    // The connection closed: ends a body read until close.
    std::vector<Event> finish();

    // The bytes not consumed yet (after a CONNECT head, or a request that
    // offered to switch protocols to a parser that waits: everything that
    // followed it, in this call or later ones).
    std::string takeBuffer();
    // Keeps bytes unread after a CONNECT head or an offer to switch.
    bool waitsAfterRequest() const { return state_ == State::tunnel; }
    // How many bytes it keeps so.
    size_t keptAfterRequest() const { return waitsAfterRequest() ? pending().size() : 0; }
    // The connection stays HTTP after all: the next parse reads what was
    // kept as the next message.
    void readOn();

    bool isIdle() const { return state_ == State::head && pending().empty(); }
    bool readsUntilClose() const { return state_ == State::untilClose; }
    bool isUpgraded() const { return isUpgraded_; }
    Kind kind() const { return kind_; }
    const std::deque<std::string>& pendingMethods() const { return pendingMethods_; }

private:
    // `tunnel`: after a CONNECT head or an offer to switch, bytes are only
    // kept for takeBuffer() or readOn().
    enum class State { fixed, chunkData, head, chunkSize, chunkDataEnd, trailers, untilClose, tunnel };
    enum class Step { again, stop };
    using StepResult = Expected<Step, HTTPParseError>;

    // The most room the buffer keeps once everything in it is taken.
    static constexpr size_t keptBufferBytes = 16 * 1024;

    // An end event or a body piece (never empty), made where the list
    // keeps it.
    static void pushEnd(std::vector<Event>& events);
    // The end of a message: the next head is read, unless the message was
    // an offer to switch that this parser waits after.
    Step endMessage(std::vector<Event>& events);
    static void pushBody(std::vector<Event>& events, std::string_view bytes);
    std::string_view pending() const { return std::string_view(buffer_).substr(readPos_); }
    void consume(size_t n);
    // Where the next search for `terminator` in the pending bytes starts: the
    // bytes already searched without success are not searched again.
    size_t searchStart(size_t terminatorLength) const;

    StepResult headStep(std::vector<Event>& events);
    StepResult bodyStep(std::vector<Event>& events, State next);
    // Where the line at the front of the pending bytes ends, nothing while
    // it is incomplete, or `tooLong` once more than `limit` bytes wait.
    Expected<std::optional<size_t>, HTTPParseError> lineEnd(size_t limit, HTTPParseError tooLong);
    StepResult chunkSizeStep();
    StepResult trailersStep(std::vector<Event>& events);
    struct ParsedHead;
    Expected<ParsedHead, HTTPParseError> parseHead(std::string_view bytes);
    // A whole, plainly well-formed head at the front of `view`, read in one
    // pass and built in place at the end of `events`; nothing when the
    // general path must read it. Consumes the head when it reads it.
    std::optional<Expected<HTTPBodyFraming, HTTPParseError>> readPlainHead(std::string_view view,
                                                                           std::vector<Event>& events);
    // How a response's body is delimited, given the request it answers;
    // takes that request off the list once the answer is final.
    Expected<HTTPBodyFraming, HTTPParseError> responseFraming(const HTTPResponseHead& head);

    Kind kind_;
    std::string buffer_;
    size_t readPos_ = 0;
    size_t searched_ = 0;
    State state_ = State::head;
    int64_t remaining_ = 0;
    std::deque<std::string> pendingMethods_;
    bool isUpgraded_ = false;
    bool waitsAfterOffers_ = false;
    // The request being read offered to switch protocols.
    bool offerUnderWay_ = false;
};

}  // namespace zentrol
