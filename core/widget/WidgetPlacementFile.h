#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/AtomicFile.h"

namespace zentrol {

// One widget on the desktop, as the widget program announces it.
struct WidgetPlacement {
    std::string kind;    // the app's bundle identifier and a suffix: "com.halvora.zentrol.overview"
    std::string family;  // "small", "medium" or "large"
    int64_t pid = 0;     // the widget program showing it

    friend bool operator==(const WidgetPlacement&, const WidgetPlacement&) = default;
};

// How placed widgets tell the app that they exist: one small JSON file each
// in the "Widgets" folder of the shared container, written by the widget
// program while it shows the widget and removed when it stops. The app asks
// the folder which widgets are placed (an entry whose process has ended is
// left over and does not count), and a change of the folder tells it to ask
// again at once.
struct WidgetPlacementFile {
    static constexpr std::string_view folderName = "Widgets";
    // Entries are tiny; anything larger is not one of ours.
    static constexpr uint64_t maxEntryBytes = 64 * 1024;

    static std::string folder(const std::string& container);
    // "<pid>-<family>.json" in the folder: one file per widget a program shows.
    static std::string path(const std::string& container, const WidgetPlacement& placement);

    static std::string encode(const WidgetPlacement& placement);
    // Nothing unless it is an object with a string "kind"; "family" and "pid"
    // are optional (an entry without a pid is counted as long as it is there).
    static std::optional<WidgetPlacement> decode(std::string_view bytes);

    // Creates the folder when missing and replaces the entry whole; the path
    // written to on success.
    static Expected<std::string, FileError> write(const std::string& container, const WidgetPlacement& placement);
    // Removes the entry; a missing one is fine.
    static void remove(const std::string& container, const WidgetPlacement& placement);
};

}  // namespace zentrol
