// Stand-in for macOS /usr/sbin/networksetup; subcommands are listed in
// NetworkSetupStandIn::commands(). Run through pkexec it gives up root for
// the user who asked before it touches any file.
#include <unistd.h>

#include "platform/tools/NetworkSetupStandIn.h"

int main(int argc, char** argv)
{
    using namespace zentrol;
    const auto environment = standInEnvironment();
    const auto invoker = NetworkSetupStandIn::pkexecInvoker(environment, ::geteuid());
    if (invoker && !NetworkSetupStandIn::becomeInvoker(*invoker))
        return finishStandIn({"** Error: Couldn’t switch to the user who asked for this change.\n", {}, 1});
    const auto context = NetworkSetupStandIn::context(environment, invoker);
    return finishStandIn(NetworkSetupStandIn::run(standInArguments(argc, argv), context));
}
