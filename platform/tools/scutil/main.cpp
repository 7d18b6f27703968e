// Stand-in for macOS /usr/sbin/scutil: --dns, --proxy and --nc list.
#include "platform/tools/ScutilStandIn.h"
#include "platform/linux/LinuxToolRunner.h"

int main(int argc, char** argv)
{
    using namespace zentrol;
    ScutilStandIn::Context context;
    context.runner = &LinuxToolRunner::shared();
    context.environment = standInEnvironment();
    return finishStandIn(ScutilStandIn::run(standInArguments(argc, argv), context));
}
