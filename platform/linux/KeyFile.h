#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zentrol::keyfile {

// The "[Group]" and "Key=Value" files that systemd units and XDG desktop
// entries share: every assignment of one key of one group, in file order.
using KeyFile = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

// `continuation` joins a line ending in a backslash with the next (systemd
// does, XDG does not). Comments and lines outside a group are skipped.
KeyFile readKeyFile(std::string_view text, bool continuation);

const std::vector<std::string>* values(const KeyFile& file, const std::string& group, const std::string& key);
std::optional<std::string> lastValue(const KeyFile& file, const std::string& group, const std::string& key);
bool isTrue(const std::optional<std::string>& value);
bool isFalse(const std::optional<std::string>& value);

// A desktop entry's string value with its escapes undone: backslash and s,
// n, t, r or a second backslash; any other escape is kept as written.
std::string unescapeDesktopString(std::string_view value);

// One Exec argument of a desktop entry: as it is when it holds none of the
// reserved characters, which launchers that split the line on blanks (the
// generic xdg-open) need; otherwise quoted as desktop entries require
// (inside double quotes ", `, $ and the backslash take a backslash) and then
// escaped as an entry's string value. % is doubled either way.
std::string quotedExecArgument(std::string_view argument);

}  // namespace zentrol::keyfile
