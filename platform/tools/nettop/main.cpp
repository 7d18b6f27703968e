// Stand-in for macOS /usr/bin/nettop: one logged sample per socket or per
// process, from the kernel's socket diagnostics.
#include "platform/tools/NettopStandIn.h"

int main(int argc, char** argv)
{
    using namespace zentrol;
    return finishStandIn(NettopStandIn::run(standInArguments(argc, argv), SystemRoots{}));
}
