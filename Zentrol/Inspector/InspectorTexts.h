#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Zentrol/Inspector/InspectorDetails.h"
#include "core/common/Date.h"
#include "core/process/BrowserBreakdown.h"
#include "core/process/CPUTimeSplit.h"
#include "core/process/InspectorReport.h"
#include "core/process/InspectorV3Facts.h"
#include "core/process/LaunchItem.h"
#include "core/process/ProcessRow.h"

namespace zentrol {

// The texts the inspector shows, apart from the widgets that show them.
struct InspectorTexts {
    // "16 Dec 2026, 14:02 (3 h ago)"; the placeholder without a start time.
    static std::string startedText(const std::optional<Date>& start, Date now);

    // The Parents row: the five nearest ancestors, farthest first, each
    // indented two spaces more than the one before.
    struct AncestorLink {
        int32_t pid = 0;
        std::string label;  // "    ↳ bash (812)"
    };
    static std::vector<AncestorLink> ancestorLinks(int32_t pid, const std::vector<ProcessRow>& rows);
    // The same for a chain as ParentChain gives it, outermost first.
    static std::vector<AncestorLink> ancestorLinks(std::vector<std::pair<int32_t, std::string>> chain);

    // "Not readable for this process" or the placeholder, for a process
    // without a command line.
    static std::string missingCommandText(const ProcessRow& row);

    // "label (My Launch Agents)".
    static std::string launchItemTitle(const LaunchItem& item);

    // "1 child process", "13 child processes".
    static std::string childrenTitle(size_t count);
    static constexpr size_t childRowLimit = 12;
    // "+ 1 more" when more than the limit; nothing otherwise.
    static std::optional<std::string> moreText(size_t count, size_t limit);

    // "1 file · 2 directories · 3 sockets".
    static std::string openFilesSummary(const std::vector<OpenFileEntry>& entries);
    static constexpr size_t openFileRowLimit = 80;
    // "600 open", the placeholder once loaded, "…" before.
    static std::string openFilesHeader(const std::optional<int>& total, bool loaded);

    // "5 entitlements: Camera, Microphone…"
    static std::string entitlementSummary(const std::vector<std::string>& keys);

    // "User 1.2s · 60%" and "System 0.8s · 40%".
    static std::pair<std::string, std::string> cpuTimeLegend(const CPUTimeSplit& split);

    // "TCP *:3000", "UDP 127.0.0.1:53".
    static std::string portChipText(const ListeningSocket& socket);

    // "1 process — click to inspect it" or "n processes — click to inspect the largest".
    static std::string browserSliceTooltip(int processCount);

    // The report the Copy and CSV buttons take away.
    static InspectorReport report(const ProcessRow& row, const InspectorDetails& details, const InspectorV3Facts& facts,
                                  const std::vector<ProcessRow>& rows, Date now);
    // "name 812.csv"
    static std::string csvFileName(const ProcessRow& row);
    // The report as the saved file holds it: a byte-order mark, then the CSV.
    static std::string csvFileBytes(const InspectorReport& report);

    // The bundle's Contents/Info.plist as XML, whatever its stored format;
    // nothing when it can't be read or parsed.
    static std::optional<std::string> plistText(const std::string& bundlePath);
};

}  // namespace zentrol
