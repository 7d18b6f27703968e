#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/traffic/ContentCategory.h"
#include "core/traffic/ProxyFlow.h"
#include "core/traffic/StatusClass.h"

namespace zentrol {

// The inspector's filter bar: a free-text search and six facets; a flow is
// shown when it passes every facet that is set.
struct FlowFilter {
    std::string text;
    std::optional<std::string> app;
    std::optional<std::string> domain;
    std::optional<StatusClass> statusClass;
    std::optional<std::string> method;
    std::optional<ContentCategory> category;
    bool pinnedOnly = false;

    // The choices the bar's App, Domain and Method menus offer.
    struct Facets {
        std::vector<std::string> apps;
        std::vector<std::string> domains;
        std::vector<std::string> methods;
    };

    bool isActive() const;
    bool matches(const ProxyFlow& flow) const;
    // The flows that pass, in their order; the list is filtered in place and
    // handed back untouched when nothing is filtered.
    std::vector<ProxyFlow> apply(std::vector<ProxyFlow> flows) const;
    static Facets facets(const std::vector<ProxyFlow>& flows);

    friend bool operator==(const FlowFilter&, const FlowFilter&) = default;
};

}  // namespace zentrol
