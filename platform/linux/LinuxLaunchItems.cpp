#include "platform/linux/LinuxLaunchItems.h"

#include <algorithm>
#include <map>

#include "core/common/AsciiText.h"
#include "core/common/PathText.h"
#include "core/common/Utf8.h"
#include "platform/linux/KeyFile.h"

namespace zentrol {
namespace {

using namespace keyfile;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) { return AsciiText::trimmed(text, " \t\r"); }

// One C escape after a backslash at `text[i]`; `i` ends on its last character.
void appendCEscape(std::string_view text, size_t& i, std::string& out)
{
    if (i + 1 >= text.size()) return;
    const char c = text[++i];
    switch (c) {
    case 'a': out.push_back('\a'); return;
    case 'b': out.push_back('\b'); return;
    case 'f': out.push_back('\f'); return;
    case 'n': out.push_back('\n'); return;
    case 'r': out.push_back('\r'); return;
    case 't': out.push_back('\t'); return;
    case 'v': out.push_back('\v'); return;
    case 's': out.push_back(' '); return;
    case 'x': {
        const int high = i + 2 < text.size() ? AsciiText::hexDigitValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? AsciiText::hexDigitValue(text[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
            return;
        }
        break;
    }
    default:
        if (c >= '0' && c <= '7' && i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7' &&
            text[i + 2] >= '0' && text[i + 2] <= '7') {
            out.push_back(static_cast<char>((c - '0') * 64 + (text[i + 1] - '0') * 8 + (text[i + 2] - '0')));
            i += 2;
            return;
        }
        break;
    }
    out.push_back(c);
}

LaunchItem itemWith(std::string label, std::string path, LaunchItemDomain domain, std::vector<std::string> arguments)
{
    LaunchItem item;
    item.label = std::move(label);
    item.plistPath = std::move(path);
    item.domain = domain;
    if (!arguments.empty()) item.program = arguments.front();
    item.arguments = std::move(arguments);
    return item;
}

}  // namespace

std::vector<std::string> LinuxLaunchItems::splitUnitCommand(std::string_view command)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = '\0';
    for (size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quote) {
            if (c == quote) quote = '\0';
            else if (c == '\\') appendCEscape(command, i, word);
            else word.push_back(c);
            continue;
        }
        if (isBlank(c) || c == '\n' || c == '\r') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"' || c == '\'') quote = c;
        else if (c == '\\') appendCEscape(command, i, word);
        else if (c == '%' && i + 1 < command.size() && command[i + 1] == '%') word.push_back(command[i++]);
        else word.push_back(c);
    }
    if (inWord) words.push_back(std::move(word));
    for (auto& w : words) w = Utf8::sanitized(w);
    return words;
}

std::vector<std::string> LinuxLaunchItems::splitDesktopExec(std::string_view exec)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false, onlyFieldCodes = true;
    const auto finish = [&] {
        // A word that was nothing but field codes stands for files or URLs
        // the launcher would pass; at login there are none.
        if (inWord && !(onlyFieldCodes && word.empty())) words.push_back(std::move(word));
        word.clear();
        inWord = false;
        onlyFieldCodes = true;
    };
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '"') quoted = false;
            else if (c == '\\' && i + 1 < exec.size()) word.push_back(exec[++i]);
            else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') word.push_back(exec[i++]);
            else word.push_back(c);
            onlyFieldCodes = false;
            continue;
        }
        if (isBlank(c) || c == '\n') {
            finish();
            continue;
        }
        inWord = true;
        if (c == '"') {
            quoted = true;
            onlyFieldCodes = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            const char code = exec[++i];
            if (code == '%') {
                word.push_back('%');
                onlyFieldCodes = false;
            }
        } else {
            word.push_back(c);
            onlyFieldCodes = false;
        }
    }
    finish();
    for (auto& w : words) w = Utf8::sanitized(w);
    return words;
}

std::optional<LaunchItem> LinuxLaunchItems::fromSystemdUnit(std::string_view text, std::string path,
                                                            LaunchItemDomain domain)
{
    std::string label(PathText::lastComponent(path));
    if (label.empty()) return std::nullopt;
    const KeyFile unit = readKeyFile(text, true);
    // Assignments add commands; an empty one clears those before it.
    std::optional<std::string> command;
    if (const auto* starts = values(unit, "Service", "ExecStart")) {
        for (const auto& start : *starts) {
            if (start.empty()) command.reset();
            else if (!command) command = start;
        }
    }
    std::vector<std::string> arguments;
    std::optional<std::string> program;
    if (command) {
        // Prefixes change how systemd runs the command, not what it runs;
        // with "@" the second word is what the program is started as.
        std::string_view rest = trimmed(*command);
        const size_t prefixLength = std::min(rest.find_first_not_of("@-:+!|"), rest.size());
        const bool ownArgv0 = rest.substr(0, prefixLength).find('@') != std::string_view::npos;
        arguments = splitUnitCommand(rest.substr(prefixLength));
        if (!arguments.empty()) {
            program = arguments.front();
            if (ownArgv0) arguments.erase(arguments.begin());
        }
    }
    LaunchItem item = itemWith(std::move(label), std::move(path), domain, std::move(arguments));
    item.program = program && !program->empty() ? program : std::nullopt;
    const auto restart = lastValue(unit, "Service", "Restart");
    item.keepAlive = restart && !restart->empty() && *restart != "no";
    for (const char* key : {"WantedBy", "RequiredBy", "UpheldBy"})
        if (const auto targets = lastValue(unit, "Install", key); targets && !targets->empty()) item.runAtLoad = true;
    // A masked unit is an empty file (or a link to /dev/null).
    item.disabledInPlist = trimmed(text).empty();
    return item;
}

std::optional<LaunchItem> LinuxLaunchItems::fromDesktopEntry(std::string_view text, std::string path,
                                                             LaunchItemDomain domain)
{
    const KeyFile entry = readKeyFile(text, false);
    const std::string group = "Desktop Entry";
    if (entry.find(group) == entry.end()) return std::nullopt;
    if (const auto type = lastValue(entry, group, "Type"); type && *type != "Application") return std::nullopt;
    std::string label = PathText::fileNameWithoutExtension(path);
    if (label.empty()) return std::nullopt;

    std::vector<std::string> arguments;
    if (const auto exec = lastValue(entry, group, "Exec")) {
        // String values escape \s, \n, \t, \r and \\ before Exec's own quoting applies.
        const std::string unescaped = unescapeDesktopString(*exec);
        arguments = splitDesktopExec(unescaped);
    }
    LaunchItem item = itemWith(std::move(label), std::move(path), domain, std::move(arguments));
    item.runAtLoad = true;
    item.disabledInPlist =
        isTrue(lastValue(entry, group, "Hidden")) || isFalse(lastValue(entry, group, "X-GNOME-Autostart-enabled"));
    return item;
}

}  // namespace zentrol
