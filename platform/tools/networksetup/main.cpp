// Stand-in for macOS /usr/sbin/networksetup; subcommands are listed in
// NetworkSetupStandIn::commands().
#include "zentrol/platform/NetworkSetupStandIn.h"

int main(int argc, char** argv)
{
    using namespace zentrol;
    return finishStandIn(NetworkSetupStandIn::run(standInArguments(argc, argv), {}));
}
