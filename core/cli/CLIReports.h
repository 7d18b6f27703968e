#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/AlertRuleSet.h"
#include "core/cli/CLICommand.h"
#include "core/cli/CLIReportRecords.h"
#include "core/history/TimelineOffender.h"
#include "core/history/TimelineSample.h"
#include "core/network/ports/DevProject.h"
#include "core/network/ports/ListeningSocket.h"
#include "core/process/AppGrouping.h"
#include "core/process/ProcessRow.h"
#include "core/health/HealthDiagnosis.h"

namespace zentrol {

// One line of the top report before it is ranked: a process of its own, or
// one row that stands for an app of several processes.
struct TopCandidate {
    ProcessRow row;
    std::optional<int32_t> pid;  // the process, or the app's main process
    int64_t processCount = 1;

    friend bool operator==(const TopCandidate&, const TopCandidate&) = default;
};

// The records of a history, handed over one at a time as its file is read,
// that the history report of `query` can use: those in the range, or those
// either side of the moment, which are all it finds there among every
// record. Only those are held, whatever the file holds.
class CLIHistoryRecords {
public:
    explicit CLIHistoryRecords(const CLIHistoryQuery& query);
    void add(const TimelineSample& sample);
    void add(TimelineOffenderSnapshot&& snapshot);
    // In the order the file holds them.
    std::vector<TimelineSample> samples() const;
    std::vector<TimelineOffenderSnapshot> snapshots() const;

private:
    // Either side of the moment: the last of the latest records before it,
    // and the first of the earliest ones at it or after.
    template <class Record>
    struct Sides {
        std::optional<Record> before, after;
        void add(Record&& record, Date at);
        std::vector<Record> records() const;
    };

    CLIHistoryQuery query_;
    Sides<TimelineSample> sampleSides_;
    Sides<TimelineOffenderSnapshot> snapshotSides_;
    std::vector<TimelineSample> samples_;
    std::vector<TimelineOffenderSnapshot> snapshots_;
};

// The command-line tool's reports over readings already taken. Pure: no I/O,
// no clock, no state between calls.
struct CLIReports {
    // The rows as apps: first every row that belongs to no app, in the
    // grouping's order; then each app, as its only process or as one
    // combined row with its main pid and member count.
    static std::vector<TopCandidate> topCandidates(const std::vector<ProcessRow>& rows,
                                                   const AppGrouping::Profile& profile = AppGrouping::Profile::linuxProfile(),
                                                   const AppGrouping::DesktopApps& desktop = {});

    // The busiest apps (or processes) by the metric, at most `count`; ties
    // by name in the user's order ignoring case, then as listed.
    static CLITopReport top(const std::vector<ProcessRow>& rows, CLITopMetric metric, int64_t count, bool processes,
                            const AppGrouping::Profile& profile = AppGrouping::Profile::linuxProfile(),
                            const AppGrouping::DesktopApps& desktop = {});
    static CLIPortReport port(uint16_t port, const std::vector<ListeningSocket>& sockets);
    static CLIPortsReport ports(const std::vector<ListeningSocket>& sockets);
    static CLIProjectsReport projects(const std::vector<DevProject>& projects);
    // The one row a target names: a pid exactly; a name by equal name
    // ignoring case, else by containing it ignoring case and diacritics, the
    // busiest first and equally busy ones by lowest pid.
    static std::optional<ProcessRow> matchingRows(const CLITarget& target, const std::vector<ProcessRow>& rows);

    // What the history holds for a moment or a range, with up to `n` apps in
    // each of the four app lists. Samples and snapshots in any order.
    static CLIHistoryReport history(const CLIHistoryQuery& query, const std::vector<TimelineSample>& samples,
                                    const std::vector<TimelineOffenderSnapshot>& snapshots, int64_t n);

    // The stored CPU and disk-write rules applied to one reading, with the
    // health of the same reading, as a status and exit code.
    static CLICheckReport check(const std::vector<ProcessRow>& rows, const std::map<int32_t, std::string>& appNames,
                                const AlertRuleSet& rules, const HealthDiagnosis& diagnosis);
};

}  // namespace zentrol
