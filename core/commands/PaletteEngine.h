#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/commands/PaletteDestination.h"
#include "core/commands/PaletteIntent.h"
#include "core/commands/PaletteResult.h"
#include "core/commands/PaletteVerb.h"
#include "core/process/ProcessFilterQuery.h"
#include "core/process/ProcessRow.h"
#include "core/process/ProcessSignal.h"

namespace zentrol {

// The command palette's engine: one typed line becomes an intent, and the
// intent a short ranked list of results. Pure functions, no state between
// calls; signal numbers typed by the user are read in the given profile.
struct PaletteEngine {
    // Tried in order, so "kill -9 " wins over "kill ".
    static const std::array<std::pair<std::string_view, PaletteVerb>, 16> verbPrefixes;
    static const std::array<std::string_view, 4> goPrefixes;

    // Every text, the empty one included, gives an intent.
    static PaletteIntent parse(std::string_view query,
                               const ProcessSignalProfile& profile = ProcessSignalProfile::current());
    // "kill -HUP node", "kill -s hup node", "signal 2 node", "send usr1 to My App";
    // nothing for any other trimmed text.
    static std::optional<PaletteIntent> signalIntent(
        std::string_view text, const ProcessSignalProfile& profile = ProcessSignalProfile::current());

    // The results of every intent but a filter, for which the list is empty:
    // call filterResults for those.
    static std::vector<PaletteResult> results(std::string_view query, const std::vector<PaletteProcess>& processes,
                                              size_t limit,
                                              const ProcessSignalProfile& profile = ProcessSignalProfile::current());
    // A query in the process filter language over the full rows, busiest first.
    static std::vector<PaletteResult> filterResults(std::string_view query, const std::vector<ProcessRow>& rows,
                                                    const ProcessFilterFacts& facts, size_t limit);

    static std::vector<PaletteResult> processResults(PaletteVerb verb, std::string_view query,
                                                     const std::vector<PaletteProcess>& processes, size_t limit);
    static std::vector<PaletteResult> signalResults(ProcessSignal signal, std::string_view target,
                                                    const std::vector<PaletteProcess>& processes, size_t limit);
    static std::vector<PaletteResult> destinationResults(std::string_view query, int baseScore);
    static std::optional<PaletteResult> destinationResult(PaletteDestination destination, std::string_view query,
                                                          int baseScore);
    // The row at position `rank` of the busiest-first filter matches.
    static PaletteResult filterResult(size_t rank, const ProcessRow& row);
    // What an empty query offers.
    static std::vector<PaletteResult> defaultDestinations();
};

}  // namespace zentrol
