// Stand-in for macOS /sbin/route: answers `route -n get default`.
#include "platform/tools/RouteStandIn.h"

int main(int argc, char** argv)
{
    using namespace zentrol;
    return finishStandIn(RouteStandIn::run(standInArguments(argc, argv), SystemRoots{}));
}
