// Stand-in for macOS /usr/sbin/scutil: --dns, --proxy and --nc list.
#include <cstdlib>

#include "zentrol/platform/ScutilStandIn.h"

extern char** environ;

int main(int argc, char** argv)
{
    using namespace zentrol;
    ScutilStandIn::Context context;
    context.runner = &LinuxToolRunner::shared();
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t equals = entry.find('=');
        if (equals != std::string::npos) context.environment[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    return finishStandIn(ScutilStandIn::run(standInArguments(argc, argv), context));
}
