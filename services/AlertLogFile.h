#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/alerts/AlertLog.h"
#include "core/common/Date.h"

namespace zentrol {

// The alert log on disk ("alerts.jsonl"): one JSON line per alert. Reading
// repairs what a crash can leave behind; appending never glues a new line
// onto a torn one. A file or lines that can't be read are kept beside it
// and said (`damage`); a failed write is dropped. Blocking; run on the
// store's queue.
struct AlertLogFile {
    // The most the log holds: 90 days of alerts at more than two thousand a
    // day (a line is a few hundred bytes). A larger file is kept aside unread.
    static constexpr uint64_t maxFileBytes = 64ull << 20;

    struct Loaded {
        std::vector<AlertLogEntry> entries;  // pruned, oldest first
        bool rewritten = false;
        // What the user is told when the file could not be read in full.
        std::optional<std::string> damage;
    };

    // Reads, decodes and prunes the file at `now`; rewrites it when pruning
    // dropped an entry or its last byte is not a line feed. An empty or
    // missing file is left alone.
    static Loaded load(const std::string& path, Date now);
    // Appends one encoded line (ending in a line feed), creating the folder
    // and the file when missing. When the file's last byte is not a line
    // feed the line starts with one, so the torn line stays a line of its own.
    static void appendLine(const std::string& path, const std::string& line);
    static void remove(const std::string& path);
};

}  // namespace zentrol
