#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zentrol {

// Small kernel files read the cheap way: one open, reads into a buffer the
// caller keeps between calls, and the error number rather than a message.
struct ProcFiles {
    // The whole file into `into` (replacing it); 0, or the errno of the
    // failed open or read.
    static int read(const char* path, std::string& into);
    static int read(const std::string& path, std::string& into) { return read(path.c_str(), into); }

    // A symbolic link's target; none when it can't be read.
    static std::optional<std::string> link(const std::string& path);

    // /proc/PID/exe without the " (deleted)" the kernel adds when the file
    // was removed; none when the link can't be read (another user's process,
    // a kernel thread, a process that is gone).
    static std::optional<std::string> executablePath(const std::string& pidFolder);

    // "/proc/1234/task/1236": the folder of a live thread of a process whose
    // main thread has exited while the others run on, whose files show what
    // the main thread's no longer do. None for any other process (the cost of
    // one stat read), and for one whose threads all end meanwhile.
    static std::optional<std::string> liveThreadFolder(const std::string& pidFolder);

    // "/proc/1234" for the root "/proc".
    static std::string pidFolder(const std::string& procRoot, int32_t pid);

    // The unsigned decimal number at the start of `text`, after spaces and tabs.
    static std::optional<uint64_t> leadingNumber(std::string_view text);

    // The first line of `text`, without its newline, taken off `text`.
    static std::string_view nextLine(std::string_view& text)
    {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        return line;
    }
};

}  // namespace zentrol
