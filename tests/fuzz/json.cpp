// The JSON reader of bodies and its tree: a failure points inside the
// input, pretty text reads back as the same value, and the tree rows keep
// their limit.
#include <set>

#include "core/traffic/JSONParser.h"
#include "core/traffic/JSONTree.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

namespace {

// Every container's id, so the tree opens everything.
void collectIDs(const std::vector<JSONTreeRow>& rows, std::set<std::string>& ids)
{
    for (const auto& row : rows)
        if (row.isContainer) ids.insert(row.id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes = fuzz::text(data, size);
    const auto parsed = JSONParser::parse(bytes);
    if (!parsed) {
        const auto& failure = parsed.error();
        if (failure.kind == JSONParser::Failure::Kind::invalid) {
            FUZZ_CHECK(failure.at >= 0);
            FUZZ_CHECK(static_cast<size_t>(failure.at) <= size);
        }
        FUZZ_CHECK(!failure.description().empty());
        return 0;
    }
    const std::string pretty = JSONTree::prettyText(*parsed);
    const auto again = JSONParser::parse(pretty);
    FUZZ_CHECK(again.hasValue());
    FUZZ_CHECK(*again == *parsed);
    FUZZ_CHECK(JSONTree::prettyText(*again) == pretty);

    for (int64_t limit : {int64_t{0}, int64_t{1}, int64_t{50}}) {
        const auto rows = JSONTree::rows(*parsed, {}, limit);
        FUZZ_CHECK(static_cast<int64_t>(rows.size()) <= limit);
    }
    std::set<std::string> open;
    collectIDs(JSONTree::rows(*parsed, {}, 1000), open);
    const auto rows = JSONTree::rows(*parsed, open, 1000);
    FUZZ_CHECK(rows.size() <= 1000);
    for (const auto& row : rows) FUZZ_CHECK(row.depth >= 0);
    return 0;
}
