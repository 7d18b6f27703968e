#include "platform/tools/StandInTool.h"

#include <unistd.h>

extern char** environ;

namespace zentrol {
namespace {

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

int finishStandIn(const StandInOutput& output)
{
    writeAll(STDOUT_FILENO, output.standardOutput);
    writeAll(STDERR_FILENO, output.standardError);
    return output.status;
}

std::vector<std::string> standInArguments(int argc, char** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

std::map<std::string, std::string> standInEnvironment()
{
    std::map<std::string, std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry = *e;
        const size_t equals = entry.find('=');
        if (equals != std::string_view::npos)
            environment.emplace(std::string(entry.substr(0, equals)), std::string(entry.substr(equals + 1)));
    }
    return environment;
}

}  // namespace zentrol
