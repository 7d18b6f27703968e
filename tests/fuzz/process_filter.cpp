// The process filter line the user types: it never fails, reads the same
// every time, and its terms and free text can be matched against any row.
#include "core/process/ProcessFilterQuery.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text = fuzz::text(data, size);
    const ProcessFilterQuery query = ProcessFilterQuery::parse(text);
    FUZZ_CHECK(ProcessFilterQuery::parse(text) == query);
    const auto needs = query.needs();

    ProcessRow row;
    row.sample.pid = 812;
    row.sample.ppid = 1;
    row.sample.name = "node";
    row.sample.path = "/usr/bin/node";
    row.sample.userName = "root";
    row.sample.threads = 12;
    row.sample.residentBytes = 512ull << 20;
    row.sample.startTime = Date::fromTimeIntervalSince1970(1000);
    row.cpuPercent = 42.5;
    ProcessFilterFacts facts;
    facts.now = Date::fromTimeIntervalSince1970(1030);
    facts.ports[812] = {8080, 443};
    facts.appNames[812] = "Node";
    facts.unsignedCode = std::unordered_set<int32_t>{812};
    facts.intel = std::unordered_set<int32_t>{};
    (void)query.matches(row, facts);
    // Every term reads its own facts; with none gathered they must still answer.
    for (const auto& term : query.terms) (void)term.matches(row, ProcessFilterFacts{});
    (void)ProcessFilterQuery::tokenize(text);
    (void)query.freeTextOccursIn(text);
    (void)ProcessFilterQuery::parseNumber(text, true);
    (void)ProcessFilterQuery::parseNumber(text, false);
    (void)needs;
    return 0;
}
