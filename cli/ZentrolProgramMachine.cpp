#include "cli/ZentrolProgram.h"

#include "core/common/ZentrolPaths.h"
#include "platform/linux/LinuxProcessIntrospection.h"
#include "platform/linux/ListeningSocketReader.h"
#include "platform/linux/ProjectFolders.h"
#include "platform/linux/SignalDelivery.h"
#include "services/IntentSnapshot.h"

namespace zentrol {

ZentrolProgramMachine ZentrolProgramMachine::thisMachine()
{
    ZentrolProgramMachine machine;
    const auto snapshot = [](SamplingEngine::WakeUps wakeUps) {
        // The engine keeps a descriptor or more of every process open; the
        // program's exit closes them all at once, cheaper than one by one.
        // A later snapshot of the same run reads afresh.
        static SamplingEngine* engine = nullptr;
        delete engine;
        engine = SamplingEngine::forOneSnapshot(wakeUps).release();
        return freshIntentSnapshot(*engine);
    };
    machine.snapshot = [snapshot] { return snapshot(SamplingEngine::WakeUps::wanted); };
    machine.healthSnapshot = [snapshot] { return snapshot(SamplingEngine::WakeUps::onBatteryOnly); };
    machine.listeningSockets = [](bool includeUDP) { return ListeningSocketReader::read(includeUDP); };
    // The shared reader lives as long as the process; the pointer only borrows it.
    machine.introspection = std::shared_ptr<ProcessIntrospection>(&LinuxProcessIntrospection::shared(),
                                                                  [](ProcessIntrospection*) {});
    machine.projectMarker = ProjectFolders::markerProbe();
    machine.identity = [](int32_t pid) { return LiveProcessIdentity::read(pid); };
    machine.ended = [](int32_t pid) { return LiveProcessIdentity::hasEnded(pid); };
    machine.signal = [](int signal, int32_t pid, const LiveProcessIdentity& shown) {
        return sendSignal(signal, SignalTarget::of(pid, shown));
    };
    machine.reception = [](int32_t pid, int signal) { return signalReception(pid, signal); };
    machine.homeFolder = ZentrolPaths::homeFolder();
    machine.settingsFile = ZentrolPaths::settingsFile();
    machine.timelineFile = ZentrolPaths::timelineFile();
    return machine;
}

}  // namespace zentrol
