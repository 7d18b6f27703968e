#pragma once

#include <cstdint>
#include <string>

#include "core/process/PendingSignal.h"

namespace zentrol {

class PortScanner;
class ProcessMonitor;

// The quit request behind a listed process's Stop button, for the app's
// shared confirmation. Its start time is the one the scan read when it
// listed the process, so a pid that has changed hands since is refused; so
// is a process whose start time the scan couldn't read.
PendingSignal stopRequest(const ProcessMonitor& monitor, const PortScanner& scanner, int32_t pid,
                          const std::string& name);

}  // namespace zentrol
