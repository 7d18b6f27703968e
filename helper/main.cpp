// The privileged helper daemon.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <asio/io_context.hpp>

#include "core/common/Clock.h"
#include "helper/HelperListener.h"
#include "helper/HelperOptions.h"
#include "helper/HelperService.h"
#include "platform/linux/PeerCheck.h"
#include "platform/linux/TaskCounterReader.h"

namespace {

int fail(const std::string& sentence, int status)
{
    std::fprintf(stderr, "zentrol-helper: %s\n", sentence.c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace zentrol;
    // A client that goes away mid-reply is an ended connection, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    const auto options = HelperOptions::parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) return fail(options.error() + " See zentrol-helper --help.", 2);
    if (options->help) {
        std::fputs(HelperOptions::usage().c_str(), stdout);
        return 0;
    }

    const auto group = PeerCheck::groupID(options->group);
    if (!group) return fail("There is no group named \"" + options->group + "\" on this machine.", 1);
    const auto inherited = HelperListener::inherited();
    if (!inherited) return fail(inherited.error(), 1);
    int listener = -1;
    if (*inherited) {
        listener = **inherited;
    } else {
        const auto bound = HelperListener::bind(options->socketPath, *group);
        if (!bound) return fail(bound.error(), 1);
        listener = *bound;
    }

    const Clock& clock = SystemClock::shared();
    HelperService::Settings settings;
    settings.peer.executable = PeerCheck::canonicalExecutable(options->appExecutable);
    settings.peer.groupID = *group;
    settings.peer.sealed = true;

    asio::io_context io(1);
    HelperService service(io, listener, settings,
                          {clock, options->smcOpener(clock), {},
                           [](const std::vector<int32_t>& pids) { return TaskCounterReader().read(pids); },
                           [](LogindSleepWatcher::OnSleep onSleep) { return LogindSleepWatcher::connect(std::move(onSleep)); }});
    return service.run();
}
