#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/EnumRaw.h"
#include "core/process/ProcessFilterQuery.h"

namespace zentrol {

enum class ProcessScope { mine, all };
std::string_view rawValue(ProcessScope scope);
std::string_view title(ProcessScope scope);
template <>
struct EnumCases<ProcessScope> {
    static constexpr std::array all{ProcessScope::mine, ProcessScope::all};
};

// The process list's filter: the typed line, whose processes are shown, and
// the facts the line's terms read. The query always follows the text.
struct ProcessFilter {
    ProcessScope scope = ProcessScope::all;
    uint32_t currentUID = 0;
    ProcessFilterFacts facts;

    ProcessFilter() = default;
    ProcessFilter(std::string searchText, ProcessScope scope, uint32_t currentUID, ProcessFilterFacts facts = {});

    const std::string& searchText() const { return searchText_; }
    void setSearchText(std::string text);
    const ProcessFilterQuery& query() const { return query_; }

    bool hasQuery() const { return !query_.isEmpty(); }
    bool scopeAllows(const ProcessRow& row) const;
    bool termsMatch(const ProcessRow& row) const { return query_.termsMatch(row, facts); }
    bool queryMatches(const ProcessRow& row) const { return query_.matches(row, facts); }
    bool matches(const ProcessRow& row) const { return scopeAllows(row) && queryMatches(row); }
    std::vector<ProcessRow> apply(const std::vector<ProcessRow>& rows) const;

    friend bool operator==(const ProcessFilter&, const ProcessFilter&) = default;

private:
    std::string searchText_;
    ProcessFilterQuery query_;
};

}  // namespace zentrol
