// Stand-in for macOS /bin/launchctl: print-disabled from systemd's unit files.
#include <unistd.h>

#include "platform/tools/LaunchctlStandIn.h"
#include "platform/linux/LinuxToolRunner.h"

int main(int argc, char** argv)
{
    using namespace zentrol;
    LaunchctlStandIn::Context context;
    context.runner = &LinuxToolRunner::shared();
    context.uid = ::getuid();
    return finishStandIn(LaunchctlStandIn::run(standInArguments(argc, argv), context));
}
