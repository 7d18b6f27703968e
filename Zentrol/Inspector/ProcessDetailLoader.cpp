#include "Zentrol/Inspector/ProcessDetailLoader.h"

#include "Zentrol/Common/OffThread.h"
#include "core/process/ProcessSample.h"
#include "platform/linux/ProcessFactsReader.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {

namespace {

// Asked after reading by pid: the pid still names the process asked about,
// so what was read is its own (a pid taken since shows another start time).
bool stillTheProcess(const InspectorDetailsRequest& request)
{
    const auto live = LiveProcessIdentity::read(request.pid);
    return live && live->startTime && request.startTime && isSameProcess(live->startTime, request.startTime);
}

}  // namespace

ProcessDetailLoader::Readers ProcessDetailLoader::liveReaders()
{
    return {[](const InspectorDetailsRequest& r) { return InspectorDetailsLoader::shared().load(r); },
            [](InspectorDetails previous, const InspectorDetailsRequest& r) {
                return InspectorDetailsLoader::shared().refresh(std::move(previous), r);
            },
            [](const InspectorDetailsRequest& r) {
                if (r.ended) return ProcessFactsReader::ofExecutable(r.path);
                InspectorV3Facts facts = ProcessFactsReader::load(r.pid, r.path);
                return stillTheProcess(r) ? facts : ProcessFactsReader::ofExecutable(r.path);
            },
            [](const InspectorDetailsRequest& r) -> std::optional<CPUTimeSplit> {
                if (r.ended) return std::nullopt;
                const auto split = ProcessFactsReader::cpuTimeSplit(r.pid);
                return stillTheProcess(r) ? split : std::nullopt;
            }};
}

ProcessDetailLoader::ProcessDetailLoader(Readers readers, QObject* parent)
    : QObject(parent), readers_(std::move(readers))
{
}

void ProcessDetailLoader::show(const InspectorDetailsRequest& request, bool ended)
{
    const bool another = !shown_ || !request.sameProcess(request_);
    request_ = request;
    request_.showFiles = showFiles_;
    request_.ended = ended;
    ended_ = ended;
    shown_ = true;
    if (!another) return;
    ++generation_;
    details_ = {};
    facts_ = {};
    loaded_ = false;
    emit changed();
    load();
}

void ProcessDetailLoader::sampleArrived() { refresh(); }

void ProcessDetailLoader::setShowFiles(bool show)
{
    if (show == showFiles_) return;
    showFiles_ = show;
    request_.showFiles = show;
    if (show) refresh();
}

void ProcessDetailLoader::load()
{
    const uint64_t generation = generation_;
    const auto request = request_;
    runOffThread(
        this, [load = readers_.load, request] { return load(request); },
        [this, generation](InspectorDetails details) {
            if (generation != generation_) return;
            details_ = std::move(details);
            emit changed();
            runOffThread(
                this, [facts = readers_.facts, request = request_] { return facts(request); },
                [this, generation](InspectorV3Facts facts) {
                    if (generation != generation_) return;
                    facts_ = std::move(facts);
                    loaded_ = true;
                    emit changed();
                });
        });
}

void ProcessDetailLoader::refresh()
{
    if (!loaded_ || ended_) return;
    const uint64_t generation = generation_;
    runOffThread(
        this, [refresh = readers_.refresh, details = details_, request = request_] { return refresh(details, request); },
        [this, generation](InspectorDetails details) {
            if (generation != generation_) return;
            details_ = std::move(details);
            emit changed();
        });
    runOffThread(
        this, [cpuTime = readers_.cpuTime, request = request_] { return cpuTime(request); },
        [this, generation](std::optional<CPUTimeSplit> split) {
            if (generation != generation_ || !split) return;
            facts_.cpuTime = split;
            emit changed();
        });
}

}  // namespace zentrol
