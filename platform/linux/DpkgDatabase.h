#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zentrol {

// The parts of Debian's package database that tell which package put a
// file on the machine and what the file's bytes were then.
struct DpkgDatabase {
    struct Package {
        std::string name;
        std::string version;
        bool essential = false;  // "Essential: yes": part of the base system

        friend bool operator==(const Package&, const Package&) = default;
    };

    // An info/<package>.md5sums file: (absolute path, lower-case MD5) per
    // line "<32 hex digits>  <path relative to />". Other lines are skipped.
    static std::vector<std::pair<std::string, std::string>> parseMd5sums(std::string_view text);
    // The installed packages of a status file, by name.
    static std::map<std::string, Package> parseStatus(std::string_view text);
    // "libc6:amd64.md5sums" → "libc6"; none for a file of another kind.
    static std::optional<std::string> packageName(std::string_view md5sumsFileName);
};

}  // namespace zentrol
