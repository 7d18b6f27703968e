#pragma once

#include <array>
#include <string_view>

#include "core/common/EnumRaw.h"

namespace zentrol {

// What the process list can be ordered by.
enum class ProcessSortKey {
    name,
    pid,
    cpu,
    memory,
    threads,
    user,
    diskRead,
    diskWrite,
    energy,
    wakeups,
    started,
    path,
    kind,
    networkIn,
    networkOut
};

constexpr std::string_view rawValue(ProcessSortKey key)
{
    switch (key) {
    case ProcessSortKey::name: return "name";
    case ProcessSortKey::pid: return "pid";
    case ProcessSortKey::cpu: return "cpu";
    case ProcessSortKey::memory: return "memory";
    case ProcessSortKey::threads: return "threads";
    case ProcessSortKey::user: return "user";
    case ProcessSortKey::diskRead: return "diskRead";
    case ProcessSortKey::diskWrite: return "diskWrite";
    case ProcessSortKey::energy: return "energy";
    case ProcessSortKey::wakeups: return "wakeups";
    case ProcessSortKey::started: return "started";
    case ProcessSortKey::path: return "path";
    case ProcessSortKey::kind: return "kind";
    case ProcessSortKey::networkIn: return "networkIn";
    case ProcessSortKey::networkOut: return "networkOut";
    }
    return "name";
}

template <>
struct EnumCases<ProcessSortKey> {
    static constexpr std::array all{ProcessSortKey::name,      ProcessSortKey::pid,       ProcessSortKey::cpu,
                                    ProcessSortKey::memory,    ProcessSortKey::threads,   ProcessSortKey::user,
                                    ProcessSortKey::diskRead,  ProcessSortKey::diskWrite, ProcessSortKey::energy,
                                    ProcessSortKey::wakeups,   ProcessSortKey::started,   ProcessSortKey::path,
                                    ProcessSortKey::kind,      ProcessSortKey::networkIn, ProcessSortKey::networkOut};
};

}  // namespace zentrol
