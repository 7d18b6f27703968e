// The zentrol command: everything but starting up lives in ZentrolProgram.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/ZentrolProgram.h"
#include "core/common/ZentrolPaths.h"
#include "platform/linux/LinuxProcessReader.h"
#include "platform/linux/ProcessStartTime.h"

int main(int argc, char** argv)
{
    // Start times must match the app's to the microsecond.
    // What it finds damaged there is set aside, rebuilt and said.
    zentrol::ProcessStartTime::shared().keepBootTimeIn(zentrol::ZentrolPaths::bootTimeFile(), [](const std::string& said) {
        std::fputs((said + "\n").c_str(), stderr);
    });
    // So that a reading keeps every process's files between its two passes.
    zentrol::LinuxProcessReader::raiseDescriptorLimit();
    zentrol::ZentrolProgram program(zentrol::ZentrolProgramMachine::thisMachine());
    return program.run(std::vector<std::string>(argv + 1, argv + argc));
}
