#include "core/cli/CLIReports.h"

#include <algorithm>
#include <set>

#include "core/common/Collation.h"
#include "core/common/UnicodeText.h"
#include "core/history/OffenderAccumulator.h"
#include "core/history/TimelineDownsampler.h"
#include "core/history/TimelinePolicy.h"
#include "core/history/TimelineStore.h"
#include "core/health/HealthPhrasing.h"
#include "core/health/HealthSnapshot.h"

namespace zentrol {
namespace {

// What a candidate is ranked by, when the metric can rank it at all.
std::optional<double> rankValue(const ProcessRow& row, CLITopMetric metric)
{
    switch (metric) {
    case CLITopMetric::cpu: return row.cpuPercent;
    case CLITopMetric::memory: {
        const uint64_t bytes = row.memoryBytes().value_or(0);
        if (bytes == 0) return std::nullopt;
        return static_cast<double>(bytes);
    }
    case CLITopMetric::disk: {
        if (!row.ioRates) return std::nullopt;
        const double sum = row.ioRates->diskReadBytesPerSec + row.ioRates->diskWriteBytesPerSec;
        if (!(sum > 0)) return std::nullopt;
        return sum;
    }
    }
    return std::nullopt;
}

std::vector<CLIListener> listeners(const std::vector<ListeningSocket>& sockets)
{
    std::vector<CLIListener> out;
    out.reserve(sockets.size());
    for (const auto& socket : sockets) out.push_back(CLIListener::from(socket));
    return out;
}

std::vector<CLIHistoryApp> apps(const std::vector<TimelineOffender>& offenders)
{
    std::vector<CLIHistoryApp> out;
    out.reserve(offenders.size());
    for (const auto& offender : offenders) out.push_back(CLIHistoryApp::from(offender));
    return out;
}

void fillAppLists(CLIHistoryReport& report, const TimelineOffenderSnapshot& snapshot, size_t n)
{
    report.topCPU = apps(snapshot.top(TimelineMetric::cpu, n));
    report.topMemory = apps(snapshot.top(TimelineMetric::memory, n));
    report.topDisk = apps(snapshot.top(TimelineMetric::disk, n));
    report.topNetwork = apps(snapshot.topNetwork(n));
}

// Records in date order; equal dates keep their order in the file.
template <class Record>
std::vector<Record> sortedByDate(std::vector<Record> records)
{
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.date < b.date; });
    return records;
}

// A length of time as a weight: at least one second, and NaN counts as one.
double weight(float span) { return span > 1 ? static_cast<double>(span) : 1.0; }

CLIHistoryReport moment(Date at, const std::vector<TimelineSample>& samples,
                        const std::vector<TimelineOffenderSnapshot>& snapshots, size_t n)
{
    // A store of its own, without a file, finds the moment as the timeline
    // does. Records go in sorted, as a loaded file is: each one then lands at
    // the end, where a file out of date order would cost a move or a sort per
    // record.
    TimelineStore store(TimelinePolicy::standard(TimelineRetention::week), std::nullopt);
    for (const auto& sample : sortedByDate(samples)) store.append(sample);
    for (const auto& snapshot : sortedByDate(snapshots)) store.append(snapshot);

    CLIHistoryReport report;
    report.kind = "moment";
    report.from = at;
    report.to = at;
    const auto sample = store.sample(at);
    const auto snapshot = store.offenderSnapshot(at);
    if (sample) {
        report.sample = CLIHistoryPoint::from(*sample);
        const HealthSnapshot health = HealthSnapshot::fromTimeline(*sample, snapshot ? &*snapshot : nullptr);
        report.health = CLIHealth::from(HealthPhrasing::diagnose(health));
    }
    if (snapshot) fillAppLists(report, *snapshot, n);
    return report;
}

CLIHistoryReport range(Date from, Date to, const std::vector<TimelineSample>& samples,
                       const std::vector<TimelineOffenderSnapshot>& snapshots, size_t n)
{
    CLIHistoryReport report;
    report.kind = "range";
    report.from = from;
    report.to = to;

    std::vector<TimelineSample> inRange;
    for (const auto& sample : samples)
        if (sample.date >= from && sample.date <= to) inRange.push_back(sample);
    inRange = sortedByDate(std::move(inRange));
    for (const auto& point : TimelineDownsampler::series(inRange, from, to, 120))
        report.samples.push_back(CLIHistoryPoint::from(point));

    if (!inRange.empty()) {
        double peakCPU = -std::numeric_limits<double>::infinity();
        double peakMemory = -std::numeric_limits<double>::infinity();
        double weighted = 0, weights = 0;
        for (const auto& s : inRange) {
            peakCPU = std::max(peakCPU, static_cast<double>(std::max(s.cpuPeak, s.cpu)));
            peakMemory = std::max(peakMemory, static_cast<double>(s.memory));
            const double w = weight(s.span);
            weighted += (s.cpu > 0 ? static_cast<double>(s.cpu) : 0.0) * w;
            weights += w;
        }
        report.peakCPU = peakCPU;
        report.peakMemory = peakMemory;
        if (weights > 0) report.averageCPU = weighted / weights;
    }

    OffenderAccumulator accumulator;
    for (const auto& snapshot : snapshots) {
        if (snapshot.date < from || snapshot.date > to) continue;
        std::vector<OffenderInput> inputs;
        inputs.reserve(snapshot.offenders.size());
        for (const auto& o : snapshot.offenders)
            inputs.push_back({o.name, o.cpuPercent, o.memoryBytes, o.diskReadRate, o.diskWriteRate, o.networkInRate,
                              o.networkOutRate});
        accumulator.add(inputs, weight(snapshot.span));
    }
    const size_t limit = n > std::numeric_limits<size_t>::max() / 4 ? std::numeric_limits<size_t>::max() : 4 * n;
    TimelineOffenderSnapshot heaviest{to, static_cast<float>(to - from), accumulator.drain(n, limit)};
    fillAppLists(report, heaviest, n);
    return report;
}

}  // namespace

std::vector<TopCandidate> CLIReports::topCandidates(const std::vector<ProcessRow>& rows,
                                                    const AppGrouping::Profile& profile,
                                                    const AppGrouping::DesktopApps& desktop)
{
    // The grouping's rows are copies of their own: taken, not copied again.
    AppGroupingResult grouping = AppGrouping::groups(rows, profile, desktop);
    std::vector<TopCandidate> candidates;
    candidates.reserve(grouping.ungrouped.size() + grouping.groups.size());
    for (ProcessRow& row : grouping.ungrouped) {
        const int32_t pid = row.sample.pid;
        candidates.push_back({std::move(row), pid, 1});
    }
    for (AppGroup& group : grouping.groups) {
        if (group.members.size() == 1) {
            const int32_t pid = group.members.front().sample.pid;
            candidates.push_back({std::move(group.members.front()), pid, 1});
            continue;
        }
        candidates.push_back({group.combinedRow(), group.mainPID, static_cast<int64_t>(group.members.size())});
    }
    return candidates;
}

CLITopReport CLIReports::top(const std::vector<ProcessRow>& rows, CLITopMetric metric, int64_t count, bool processes,
                             const AppGrouping::Profile& profile, const AppGrouping::DesktopApps& desktop)
{
    std::vector<TopCandidate> candidates;
    if (processes) {
        candidates.reserve(rows.size());
        for (const auto& row : rows) candidates.push_back({row, row.sample.pid, 1});
    } else {
        candidates = topCandidates(rows, profile, desktop);
    }

    struct Ranked {
        double value;
        const TopCandidate* candidate;
    };
    std::vector<Ranked> ranked;
    for (const auto& candidate : candidates)
        if (auto value = rankValue(candidate.row, metric)) ranked.push_back({*value, &candidate});
    // NaN readings rank last, so the order stays strict and weak.
    const auto key = [](double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; };
    std::stable_sort(ranked.begin(), ranked.end(), [&](const Ranked& a, const Ranked& b) {
        if (key(a.value) != key(b.value)) return key(a.value) > key(b.value);
        return Collation::localizedCaseInsensitiveCompare(a.candidate->row.sample.name, b.candidate->row.sample.name) < 0;
    });
    if (static_cast<int64_t>(ranked.size()) > std::max<int64_t>(count, 0))
        ranked.resize(static_cast<size_t>(std::max<int64_t>(count, 0)));

    CLITopReport report{metric, !processes, {}};
    for (const auto& r : ranked) {
        const ProcessRow& row = r.candidate->row;
        report.entries.push_back({row.sample.name, r.candidate->pid, r.candidate->processCount, row.cpuPercent,
                                  row.memoryBytes(), row.diskReadRate(), row.diskWriteRate()});
    }
    return report;
}

CLIPortReport CLIReports::port(uint16_t port, const std::vector<ListeningSocket>& sockets)
{
    return {port, listeners(PortIndex::sockets(port, ListeningSocket::deduplicated(sockets)))};
}

CLIPortsReport CLIReports::ports(const std::vector<ListeningSocket>& sockets)
{
    return {listeners(ListeningSocket::deduplicated(sockets))};
}

CLIProjectsReport CLIReports::projects(const std::vector<DevProject>& projects)
{
    CLIProjectsReport report;
    for (const auto& project : projects) {
        CLIProject out{project.name, project.root, {}, {}};
        std::set<uint16_t> ports;
        for (const auto& p : project.processes) {
            ports.insert(p.ports.begin(), p.ports.end());
            out.processes.push_back(
                {p.pid, p.name, std::string(rawValue(p.kind)), p.ports, p.cpuPercent, p.memoryBytes});
        }
        out.ports.assign(ports.begin(), ports.end());
        report.projects.push_back(std::move(out));
    }
    return report;
}

std::optional<ProcessRow> CLIReports::matchingRows(const CLITarget& target, const std::vector<ProcessRow>& rows)
{
    if (const int32_t* pid = target.pidValue()) {
        for (const auto& row : rows)
            if (row.sample.pid == *pid) return row;
        return std::nullopt;
    }
    const std::string& name = *target.nameValue();
    std::vector<const ProcessRow*> ranked;
    ranked.reserve(rows.size());
    for (const auto& row : rows) ranked.push_back(&row);
    std::stable_sort(ranked.begin(), ranked.end(), [](const ProcessRow* a, const ProcessRow* b) {
        if (a->cpuSortValue() != b->cpuSortValue()) return a->cpuSortValue() > b->cpuSortValue();
        return a->sample.pid < b->sample.pid;
    });
    for (const ProcessRow* row : ranked)
        if (UnicodeText::caseInsensitiveEquals(row->sample.name, name)) return *row;
    const std::string folded = UnicodeText::folded(name);
    for (const ProcessRow* row : ranked)
        if (UnicodeText::containsFolded(row->sample.name, folded)) return *row;
    return std::nullopt;
}

CLIHistoryRecords::CLIHistoryRecords(const CLIHistoryQuery& query) : query_(query) {}

template <class Record>
void CLIHistoryRecords::Sides<Record>::add(Record&& record, Date at)
{
    // Equal dates keep the order of the file, as the moment's sorted search
    // does: the later one before the moment, the earlier one after it.
    if (record.date < at) {
        if (!before || !(record.date < before->date)) before = std::move(record);
    } else if (!after || record.date < after->date) {
        after = std::move(record);
    }
}

template <class Record>
std::vector<Record> CLIHistoryRecords::Sides<Record>::records() const
{
    std::vector<Record> out;
    if (before) out.push_back(*before);
    if (after) out.push_back(*after);
    return out;
}

void CLIHistoryRecords::add(const TimelineSample& sample)
{
    if (const auto* at = std::get_if<CLIHistoryQuery::At>(&query_.value)) {
        sampleSides_.add(TimelineSample(sample), at->date);
        return;
    }
    const auto& range = std::get<CLIHistoryQuery::Range>(query_.value);
    if (sample.date >= range.from && sample.date <= range.to) samples_.push_back(sample);
}

void CLIHistoryRecords::add(TimelineOffenderSnapshot&& snapshot)
{
    if (const auto* at = std::get_if<CLIHistoryQuery::At>(&query_.value)) {
        // The moment's search never sees a snapshot without offenders.
        if (!snapshot.offenders.empty()) snapshotSides_.add(std::move(snapshot), at->date);
        return;
    }
    const auto& range = std::get<CLIHistoryQuery::Range>(query_.value);
    if (snapshot.date >= range.from && snapshot.date <= range.to) snapshots_.push_back(std::move(snapshot));
}

std::vector<TimelineSample> CLIHistoryRecords::samples() const
{
    return std::holds_alternative<CLIHistoryQuery::At>(query_.value) ? sampleSides_.records() : samples_;
}

std::vector<TimelineOffenderSnapshot> CLIHistoryRecords::snapshots() const
{
    return std::holds_alternative<CLIHistoryQuery::At>(query_.value) ? snapshotSides_.records() : snapshots_;
}

CLIHistoryReport CLIReports::history(const CLIHistoryQuery& query, const std::vector<TimelineSample>& samples,
                                     const std::vector<TimelineOffenderSnapshot>& snapshots, int64_t n)
{
    const size_t count = static_cast<size_t>(std::max<int64_t>(n, 0));
    if (const auto* at = std::get_if<CLIHistoryQuery::At>(&query.value)) return moment(at->date, samples, snapshots, count);
    const auto& span = std::get<CLIHistoryQuery::Range>(query.value);
    return range(span.from, span.to, samples, snapshots, count);
}

CLICheckReport CLIReports::check(const std::vector<ProcessRow>& rows, const std::map<int32_t, std::string>& appNames,
                                 const AlertRuleSet& rules, const HealthDiagnosis& diagnosis)
{
    const auto storedRule = [&](AlertKind kind) -> std::optional<AlertRuleConfig> {
        for (const auto& rule : rules.rules)
            if (rule.kind == kind) return rule;
        return std::nullopt;
    };
    const auto judged = [&](AlertKind kind) {
        const auto stored = storedRule(kind);
        return stored ? stored->clamped() : AlertRuleConfig::defaultRule(kind).clamped();
    };
    const AlertRuleConfig cpu = judged(AlertKind::cpu);
    const AlertRuleConfig diskWrite = judged(AlertKind::diskWrite);

    CLICheckReport report;
    if (const auto growth = storedRule(AlertKind::memoryGrowth); growth && growth->isEnabled)
        report.notChecked.push_back(std::string(rawValue(AlertKind::memoryGrowth)));

    const auto ignored = [&](std::string_view name) {
        return std::any_of(rules.ignoredApps.begin(), rules.ignoredApps.end(),
                           [&](const std::string& app) { return UnicodeText::caseInsensitiveEquals(app, name); });
    };
    for (const auto& row : rows) {
        const auto named = appNames.find(row.sample.pid);
        const std::string& app = named != appNames.end() ? named->second : row.sample.name;
        if (ignored(app) || ignored(row.sample.name)) continue;
        if (cpu.isEnabled && row.cpuPercent && *row.cpuPercent > cpu.threshold)
            report.breaches.push_back({"cpu", app, row.sample.pid, *row.cpuPercent, cpu.threshold});
        if (diskWrite.isEnabled && row.ioRates && row.ioRates->diskWriteBytesPerSec > diskWrite.threshold)
            report.breaches.push_back(
                {"diskWrite", app, row.sample.pid, row.ioRates->diskWriteBytesPerSec, diskWrite.threshold});
    }
    std::stable_sort(report.breaches.begin(), report.breaches.end(), [](const CLIBreach& a, const CLIBreach& b) {
        return a.value / a.threshold > b.value / b.threshold;
    });

    if (diagnosis.level == StatusLevel::critical) {
        report.status = "critical";
        report.exitCode = rawValue(CLIExitCode::critical);
    } else if (!report.breaches.empty() || diagnosis.level == StatusLevel::elevated) {
        report.status = "warning";
        report.exitCode = rawValue(CLIExitCode::warning);
    } else {
        report.status = "ok";
        report.exitCode = rawValue(CLIExitCode::ok);
    }
    report.health = CLIHealth::from(diagnosis);
    return report;
}

}  // namespace zentrol
