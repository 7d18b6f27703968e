#include "Zentrol/ProcessList/ProcessListActions.h"

#include <csignal>

#include "Zentrol/App/ProcessMonitor.h"
#include "platform/linux/SignalDelivery.h"

namespace zentrol {

namespace {

using Kind = ListActionRequest::Kind;

QString quoted(const std::string& name) { return QStringLiteral("“") + QString::fromStdString(name) + QStringLiteral("”"); }

ListActionRequest::Target targetOf(const ProcessRow& row)
{
    return {row.sample.pid, row.sample.name, row.sample.startTime, row.sample.uid};
}

const std::string unknownStart = "The process's start time is unknown, so it can't be told apart from a new process with the same PID.";

Expected<void, std::string> signalOne(int signal, const ListActionRequest::Target& target)
{
    return sendSignal(signal, SignalTarget{target.pid, target.startTime, std::nullopt, std::nullopt});
}

}  // namespace

QString ListActionRequest::title() const
{
    switch (kind) {
    case Kind::suspend: return QStringLiteral("Suspend…");
    case Kind::resume: return QStringLiteral("Resume");
    case Kind::quit: return QStringLiteral("Quit…");
    case Kind::forceQuit: return QStringLiteral("Force Quit…");
    case Kind::signal: return QStringLiteral("Send Signal");
    }
    return {};
}

QString ListActionRequest::confirmTitle() const
{
    const QString name = quoted(displayName);
    switch (kind) {
    case Kind::suspend: return QStringLiteral("Suspend %1?").arg(name);
    case Kind::resume: return QStringLiteral("Resume %1?").arg(name);
    case Kind::quit: return QStringLiteral("Quit %1?").arg(name);
    case Kind::forceQuit: return QStringLiteral("Force Quit %1?").arg(name);
    case Kind::signal:
        return QStringLiteral("Send %1 to %2?").arg(QString::fromUtf8(zentrol::title(*signal).data()), name);
    }
    return {};
}

QString ListActionRequest::message() const
{
    switch (kind) {
    case Kind::suspend:
        return QStringLiteral("The process stops running until you resume it. Zentrol resumes it when Zentrol quits.");
    case Kind::resume: return QStringLiteral("The process continues where it stopped.");
    case Kind::quit:
        return members.empty() ? QStringLiteral("The process is asked to quit and may save its work first.")
                               : QStringLiteral("The app and its %1 other processes are asked to quit.").arg(members.size());
    case Kind::forceQuit: return QStringLiteral("The process ends at once. Unsaved work is lost.");
    case Kind::signal: return QString::fromUtf8(explanation(*signal).data());
    }
    return {};
}

namespace ProcessListActions {

Expected<ListActionRequest, std::string> request(Kind kind, const ProcessRow& row, const ProcessMonitor& monitor,
                                                 std::optional<ProcessSignal> signal)
{
    if (!row.sample.startTime) return Unexpected{unknownStart};
    ListActionRequest r;
    r.kind = kind;
    r.signal = signal;
    r.target = targetOf(row);
    r.displayName = row.sample.name;
    r.isGUIApp = monitor.runningApps().contains(row.sample.pid);
    return r;
}

std::optional<ListActionRequest> groupQuit(const ProcessNode& node, bool force, const ProcessMonitor& monitor)
{
    std::vector<ProcessRow> members;
    for (const AppGroup& group : monitor.grouping().groups) {
        if (group.id == node.row.sample.pid) members = group.members;
    }
    std::optional<int32_t> main = node.group ? node.group->mainPID : std::nullopt;
    if (!main && !members.empty()) main = members.front().sample.pid;
    if (!main) return std::nullopt;
    ListActionRequest r;
    r.kind = force ? Kind::forceQuit : Kind::quit;
    r.displayName = node.row.sample.name;
    r.target.pid = *main;
    for (const ProcessRow& member : members) {
        if (member.sample.pid == *main) {
            r.target = targetOf(member);
        } else {
            r.members.push_back(targetOf(member));
        }
    }
    if (const ProcessRow* row = monitor.row(*main); row && r.target.name.empty()) r.target = targetOf(*row);
    r.isGUIApp = monitor.runningApps().contains(*main);
    return r;
}

Expected<void, std::string> perform(const ListActionRequest& request, ProcessMonitor& monitor)
{
    const auto& t = request.target;
    if (!t.startTime) return Unexpected{unknownStart};
    switch (request.kind) {
    case Kind::suspend:
    case Kind::resume: {
        // The monitor compares the rows' start time before it signals.
        const ProcessRow* row = monitor.row(t.pid);
        if (!row || !isSameProcess(row->sample.startTime, t.startTime) || !row->sample.startTime) {
            return Unexpected{std::string("The process has exited.")};
        }
        return monitor.setSuspended(request.kind == Kind::suspend, t.pid);
    }
    case Kind::signal:
        return sendSignal(*request.signal, SignalTarget{t.pid, t.startTime, std::nullopt, std::nullopt});
    case Kind::quit:
    case Kind::forceQuit: {
        const int signal = request.kind == Kind::quit ? SIGTERM : SIGKILL;
        if (auto refused = ProcessSafety::quitRefusal(t.pid, t.name, monitor.ownPID())) return Unexpected{*refused};
        if (request.kind == Kind::quit && request.isGUIApp) {
            auto it = monitor.runningApps().find(t.pid);
            if (it != monitor.runningApps().end()) {
                if (auto done = monitor.runningApplications().terminate(it->second, t.startTime); !done) return done;
            } else if (auto sent = signalOne(signal, t); !sent) {
                return sent;
            }
        } else if (auto sent = signalOne(signal, t); !sent) {
            return sent;
        }
        for (const auto& member : request.members) {
            if (!member.startTime) continue;  // never signalled without its identity
            (void)signalOne(signal, member);  // a helper that already went with its app is no failure
        }
        return {};
    }
    }
    return {};
}

}  // namespace ProcessListActions

}  // namespace zentrol
