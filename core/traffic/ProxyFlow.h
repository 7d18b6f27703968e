#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/common/Date.h"
#include "core/traffic/ContentCategory.h"
#include "core/traffic/FlowState.h"
#include "core/traffic/FlowTag.h"
#include "core/traffic/FlowTimings.h"
#include "core/traffic/HTTPRequestHead.h"
#include "core/traffic/HTTPResponseHead.h"
#include "core/traffic/ProxyTarget.h"
#include "core/traffic/SharedBytes.h"
#include "core/traffic/SharedValue.h"
#include "core/traffic/StatusClass.h"

namespace zentrol {

// The record of one proxied exchange. Copies share their body bytes and
// their request head: a report of each step is a cheap copy.
struct ProxyFlow {
    int64_t id = 0;
    ProxyTarget target;
    std::optional<std::string> originalURL;  // the address before a Map Remote rewrite
    SharedValue<HTTPRequestHead> request;
    SharedBytes requestBody;                 // at most the recording limit
    int64_t requestBodySize = 0;             // every byte seen
    std::optional<HTTPResponseHead> response;
    SharedBytes responseBody;
    int64_t responseBodySize = 0;
    bool bodiesTruncated = false;
    // The exchange ended before the request's body did (an early answer,
    // or a side that went away): requestBodySize counts the bytes of it
    // that came, and they are not the whole body.
    bool requestBodyCut = false;
    FlowState state;
    FlowTimings timings;
    FlowTags tags;
    std::optional<uint16_t> clientPort;
    // The proxy's own number for the client's connection, never reused while
    // it runs (a port is); 0 where unknown.
    uint64_t clientConnection = 0;
    std::optional<int32_t> pid;
    std::optional<std::string> appName;
    bool isPinned = false;

    ProxyFlow() = default;
    ProxyFlow(int64_t id, ProxyTarget target, HTTPRequestHead request, FlowState state, Date start)
        : id(id), target(std::move(target)), request(std::move(request)), state(std::move(state)), timings(start)
    {
    }

    std::string method() const;
    std::string displayURL() const;
    std::optional<int64_t> status() const;
    std::optional<std::string> contentType() const;
    ContentCategory category() const { return contentCategory(contentType()); }
    StatusClass statusClass() const;
    std::optional<double> duration() const { return timings.duration(); }

    friend bool operator==(const ProxyFlow&, const ProxyFlow&) = default;
};

}  // namespace zentrol
