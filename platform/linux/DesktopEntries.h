#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zentrol {

// One application's desktop entry, as a launcher lists it.
struct DesktopEntry {
    std::string id;                      // the file name without ".desktop"
    std::string name;                    // Name=
    std::optional<std::string> executable;  // Exec='s program, resolved on PATH when it is a bare name
    std::optional<std::string> startupWMClass;
    std::optional<std::string> icon;     // Icon=: a theme icon name or an absolute file
    bool noDisplay = false;

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// The applications installed for this user: the desktop entries of
// $XDG_DATA_HOME/applications and of each $XDG_DATA_DIRS folder, where an
// earlier folder's entry hides a later one with the same id. Entries that
// are hidden, not applications or without a name are left out. Read once,
// then a plain value: safe to share between threads once built.
class DesktopEntries {
public:
    DesktopEntries() = default;
    // The folders to read, first wins; `path` is searched for bare program names.
    DesktopEntries(const std::vector<std::string>& applicationFolders, std::string_view path);
    // This user's folders, from the XDG variables and their defaults.
    static DesktopEntries forThisUser();
    static std::vector<std::string> applicationFolders();

    // One entry from its text; none when it is not a shown application.
    static std::optional<DesktopEntry> parse(std::string_view text, std::string id, std::string_view path);

    const std::vector<DesktopEntry>& entries() const { return entries_; }
    // Every resolved executable an entry names.
    const std::unordered_set<std::string>& executables() const { return executables_; }
    // The entry of a window's class: its StartupWMClass, else an entry whose
    // id or program name equals the class ignoring case.
    const DesktopEntry* forWindowClass(std::string_view windowClass) const;
    // The entry whose program is this executable.
    const DesktopEntry* forExecutable(std::string_view executable) const;
    // The entry with this id ("org.gnome.Calculator", with or without ".desktop").
    const DesktopEntry* forID(std::string_view id) const;
    // The application a macOS bundle identifier names here: an entry with the
    // identifier as its id, else the entry its Linux build installs.
    const DesktopEntry* forBundleIdentifier(std::string_view bundleID) const;

private:
    void index();

    std::vector<DesktopEntry> entries_;
    std::unordered_set<std::string> executables_;
    std::unordered_map<std::string, size_t> byClass_;       // lower-cased
    std::unordered_map<std::string, size_t> byExecutable_;
    std::unordered_map<std::string, size_t> byID_;
};

}  // namespace zentrol
