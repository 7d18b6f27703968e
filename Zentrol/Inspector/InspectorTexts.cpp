#include "Zentrol/Inspector/InspectorTexts.h"

#include <QDateTime>
#include <QLocale>

#include "core/common/AtomicFile.h"
#include "core/common/PlistValue.h"
#include "core/common/Utf8.h"
#include "core/process/ChildProcesses.h"
#include "core/process/CodeSignatureSummary.h"
#include "core/process/OpenFileSummary.h"
#include "core/process/ParentChain.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {

const std::string placeholder(ZentrolFormat::placeholder);

std::string kindWord(OpenFileKind kind, bool plural)
{
    switch (kind) {
    case OpenFileKind::file: return plural ? "files" : "file";
    case OpenFileKind::directory: return plural ? "directories" : "directory";
    case OpenFileKind::socket: return plural ? "sockets" : "socket";
    case OpenFileKind::pipe: return plural ? "pipes" : "pipe";
    case OpenFileKind::other: return plural ? "others" : "other";
    }
    return "other";
}

}  // namespace

std::string InspectorTexts::startedText(const std::optional<Date>& start, Date now)
{
    if (!start) return placeholder;
    const auto when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(start->timeIntervalSince1970() * 1000));
    const QLocale locale;
    const QString date = locale.toString(when.date(), QStringLiteral("d MMM yyyy"));
    const QString time = locale.toString(when.time(), QLocale::ShortFormat);
    return (date + QStringLiteral(", ") + time).toStdString() + " (" +
           ZentrolFormat::duration(now.timeIntervalSince(*start)) + " ago)";
}

std::vector<InspectorTexts::AncestorLink> InspectorTexts::ancestorLinks(int32_t pid, const std::vector<ProcessRow>& rows)
{
    return ancestorLinks(ParentChain::ancestors(pid, rows));
}

std::vector<InspectorTexts::AncestorLink> InspectorTexts::ancestorLinks(
    std::vector<std::pair<int32_t, std::string>> chain)
{
    constexpr size_t shown = 5;
    if (chain.size() > shown) chain.erase(chain.begin(), chain.end() - shown);
    std::vector<AncestorLink> links;
    for (size_t offset = 0; offset < chain.size(); ++offset) {
        std::string indent;
        for (size_t i = 0; i < offset; ++i) indent += "  ";
        links.push_back({chain[offset].first,
                         indent + "↳ " + chain[offset].second + " (" + std::to_string(chain[offset].first) + ")"});
    }
    return links;
}

std::string InspectorTexts::missingCommandText(const ProcessRow& row)
{
    return row.sample.cpuTimeNs ? placeholder : std::string("Not readable for this process");
}

std::string InspectorTexts::launchItemTitle(const LaunchItem& item)
{
    return item.label + " (" + std::string(title(item.domain)) + ")";
}

std::string InspectorTexts::childrenTitle(size_t count)
{
    return count == 1 ? std::string("1 child process") : std::to_string(count) + " child processes";
}

std::optional<std::string> InspectorTexts::moreText(size_t count, size_t limit)
{
    if (count <= limit) return std::nullopt;
    return "+ " + std::to_string(count - limit) + " more";
}

std::string InspectorTexts::openFilesSummary(const std::vector<OpenFileEntry>& entries)
{
    const auto counts = OpenFileSummary::counts(entries);
    std::string text;
    for (const OpenFileKind kind : EnumCases<OpenFileKind>::all) {
        const auto it = counts.find(kind);
        if (it == counts.end() || it->second == 0) continue;
        if (!text.empty()) text += " · ";
        text += std::to_string(it->second) + " " + kindWord(kind, it->second != 1);
    }
    return text;
}

std::string InspectorTexts::openFilesHeader(const std::optional<int>& total, bool loaded)
{
    if (total) return std::to_string(*total) + " open";
    return loaded ? placeholder : std::string("…");
}

std::string InspectorTexts::entitlementSummary(const std::vector<std::string>& keys)
{
    const auto infos = EntitlementCatalog::describe(keys);
    const size_t n = infos.size();
    std::string text = n == 1 ? std::string("1 entitlement") : std::to_string(n) + " entitlements";
    std::vector<std::string> titles;
    for (const auto& info : infos)
        if (info.title && !info.title->empty() && titles.size() < 3) titles.push_back(*info.title);
    if (titles.empty()) return text;
    text += ": ";
    for (size_t i = 0; i < titles.size(); ++i) text += (i ? ", " : "") + titles[i];
    if (titles.size() < n) text += "…";
    return text;
}

std::pair<std::string, std::string> InspectorTexts::cpuTimeLegend(const CPUTimeSplit& split)
{
    const bool any = split.total() > 0;
    const double share = split.userFraction();
    const std::string user = any ? ZentrolFormat::percent(share) : placeholder;
    const std::string system = any ? ZentrolFormat::percent(1 - share) : placeholder;
    return {"User " + CPUTimeSplit::shortText(split.userSeconds) + " · " + user,
            "System " + CPUTimeSplit::shortText(split.systemSeconds) + " · " + system};
}

std::string InspectorTexts::portChipText(const ListeningSocket& socket)
{
    return std::string(socket.proto == SocketProtocol::udp ? "UDP" : "TCP") + " " + socket.endpointText();
}

std::string InspectorTexts::browserSliceTooltip(int processCount)
{
    if (processCount == 1) return "1 process — click to inspect it";
    return std::to_string(static_cast<int64_t>(processCount)) + " processes — click to inspect the largest";
}

InspectorReport InspectorTexts::report(const ProcessRow& row, const InspectorDetails& details,
                                       const InspectorV3Facts& facts, const std::vector<ProcessRow>& rows, Date now)
{
    const ProcessSample& s = row.sample;
    InspectorReport report;
    report.title = s.name + " (PID " + std::to_string(s.pid) + ")";
    auto add = [&](std::string label, std::string value) { report.fields.push_back({std::move(label), std::move(value)}); };
    add("Name", s.name);
    add("PID", std::to_string(s.pid));
    add("Parent PID", std::to_string(s.ppid));
    add("User", s.userName + " (" + std::to_string(s.uid) + ")");
    add("Path", s.path.value_or(""));
    add("Command", details.commandLine.value_or(""));
    add("CPU %", ZentrolFormat::cpuPercent(row.cpuPercent));
    add("Memory", ZentrolFormat::bytes(row.memoryBytes()));
    add("Peak memory", ZentrolFormat::bytes(details.peakFootprint));
    add("Threads", ZentrolFormat::integer(s.threads));
    add("Disk read", ZentrolFormat::byteRate(row.diskReadRate()));
    add("Disk write", ZentrolFormat::byteRate(row.diskWriteRate()));
    add("Started", startedText(s.startTime, now));
    if (const auto& signature = details.signature) {
        add("Signed by", signature->headline());
        add("Team ID", signature->teamID.value_or(""));
        add("Identifier", signature->identifier.value_or(""));
        add("Hardened runtime", signature->hardenedRuntime ? "Yes" : "No");
        add("Sandboxed", signature->sandboxed ? "Yes" : "No");
    }
    if (facts.kind) add("Kind", facts.kind->label());
    if (facts.cpuTime) {
        add("CPU time", CPUTimeSplit::clockText(facts.cpuTime->total()));
        add("CPU time (user)", CPUTimeSplit::clockText(facts.cpuTime->userSeconds));
        add("CPU time (system)", CPUTimeSplit::clockText(facts.cpuTime->systemSeconds));
    }
    if (facts.bundle) {
        if (facts.bundle->identifier) add("Bundle ID", *facts.bundle->identifier);
        if (auto version = facts.bundle->versionText()) add("Version", *version);
    }
    if (const auto children = ChildProcesses::of(s.pid, rows); !children.empty()) {
        std::string text;
        for (const auto& child : children) {
            if (!text.empty()) text += ", ";
            text += child.sample.name + " (" + std::to_string(child.sample.pid) + ")";
        }
        add("Children", text);
    }
    if (details.signature && !details.signature->entitlementKeys.empty()) {
        std::string text;
        for (const auto& key : details.signature->entitlementKeys) text += (text.empty() ? "" : " ") + key;
        add("Entitlements", text);
    }
    if (details.launchItem) add("Launched by", details.launchItem->label + " — " + details.launchItem->plistPath);
    if (!details.ports.empty()) {
        std::string text;
        for (const auto& port : details.ports) text += (text.empty() ? "" : " ") + port.endpointText();
        add("Listening", text);
    }
    add("Open files", ZentrolFormat::integer(details.openFileTotal ? std::optional<int64_t>(*details.openFileTotal)
                                                                  : std::nullopt));
    return report;
}

std::string InspectorTexts::csvFileName(const ProcessRow& row)
{
    return row.sample.name + " " + std::to_string(row.sample.pid) + ".csv";
}

std::string InspectorTexts::csvFileBytes(const InspectorReport& report) { return "\xEF\xBB\xBF" + report.csv(); }

std::optional<std::string> InspectorTexts::plistText(const std::string& bundlePath)
{
    constexpr size_t limit = 8u << 20;
    const auto file = AtomicFile::readStored(bundlePath + "/Contents/Info.plist", limit);
    if (!file) return std::nullopt;
    const auto plist = PlistValue::parse(file->bytes);
    if (!plist) return std::nullopt;
    std::string xml = plist->toXML();
    if (!Utf8::isValid(xml)) return std::nullopt;
    return xml;
}

}  // namespace zentrol
