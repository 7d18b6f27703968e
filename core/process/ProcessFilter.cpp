#include "core/process/ProcessFilter.h"

namespace zentrol {

std::string_view rawValue(ProcessScope scope) { return scope == ProcessScope::mine ? "mine" : "all"; }
std::string_view title(ProcessScope scope) { return scope == ProcessScope::mine ? "My Processes" : "All Processes"; }

ProcessFilter::ProcessFilter(std::string searchText, ProcessScope scope, uint32_t currentUID, ProcessFilterFacts facts)
    : scope(scope), currentUID(currentUID), facts(std::move(facts)), searchText_(std::move(searchText)),
      query_(ProcessFilterQuery::parse(searchText_))
{
}

void ProcessFilter::setSearchText(std::string text)
{
    searchText_ = std::move(text);
    query_ = ProcessFilterQuery::parse(searchText_);
}

bool ProcessFilter::scopeAllows(const ProcessRow& row) const
{
    return scope == ProcessScope::all || row.sample.uid == currentUID;
}

std::vector<ProcessRow> ProcessFilter::apply(const std::vector<ProcessRow>& rows) const
{
    std::vector<ProcessRow> kept;
    kept.reserve(rows.size());
    for (const auto& row : rows)
        if (matches(row)) kept.push_back(row);
    return kept;
}

}  // namespace zentrol
