#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/Date.h"

namespace zentrol {

// Refuses to quit, suspend or signal what must not be touched. Each check
// gives nothing when the action is allowed, else the whole sentence to show.
struct ProcessSafety {
    using NameSet = std::set<std::string, std::less<>>;

    // What a process runs: a program, or the kernel's own code alone (a
    // kernel thread, which no program file backs). Told by what the kernel
    // marks, never by an executable or command line that can't be read: a
    // process whose main thread has exited shows neither, and runs a program.
    enum class Runs : uint8_t { program, kernelCode };
    static constexpr Runs runs(bool kernelThread) { return kernelThread ? Runs::kernelCode : Runs::program; }

    // What counts as the operating system's own processes. The macOS values
    // are the product's; the Linux ones mean the same on a Linux desktop.
    struct Profile {
        NameSet protectedNames;                   // never suspended (exact names)
        std::vector<std::string> systemPrefixes;  // executables of the system
        std::vector<std::string> exceptionPrefixes;
        NameSet logoutNames;                      // quitting one ends the session
        // A kernel thread (kthreadd and every thread it starts) is the system's own.
        bool kernelThreadsAreSystem = false;
        // The operating system, as the refusals name it.
        std::string systemName;

        static const Profile& macOSProfile();
        static const Profile& linuxProfile();
    };

    static const NameSet& protectedNames(const Profile& profile = Profile::linuxProfile())
    {
        return profile.protectedNames;
    }
    static bool isSystemPath(std::string_view path, const Profile& profile = Profile::linuxProfile());

    // What is the operating system's own, asked first by every action on a
    // process: a pid of 1 or below, and the kernel's own code where the
    // profile counts it (name + " is part of the operating system.").
    static std::optional<std::string> systemRefusal(int32_t pid, std::string_view name, Runs runs,
                                                    const Profile& profile = Profile::linuxProfile());
    static std::optional<std::string> suspendRefusal(int32_t pid, std::string_view name, const std::optional<std::string>& path,
                                                     Runs runs, uint32_t uid, uint32_t currentUID, int32_t ownPID,
                                                     const Profile& profile = Profile::linuxProfile());
    static std::optional<std::string> quitRefusal(int32_t pid, std::string_view name, Runs runs, int32_t ownPID,
                                                  const Profile& profile = Profile::linuxProfile());
    // A quit asked for by name (the command, a Shortcut) of a process the
    // session stands on: "Quitting " + name + " would break " + the system + ".
    // Zentrol won't do it.".
    static std::optional<std::string> protectedQuitRefusal(std::string_view name,
                                                           const Profile& profile = Profile::linuxProfile());
    // Asked right before acting on a pid chosen earlier, so that a pid that
    // now belongs to another process is never signalled in its place. A
    // request without a known start time (kept or current) is refused.
    static std::optional<std::string> identityRefusal(bool isRunning, std::optional<Date> expectedStart,
                                                      std::optional<Date> currentStart);
};

}  // namespace zentrol
