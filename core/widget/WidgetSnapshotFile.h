#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/common/AtomicFile.h"
#include "core/widget/ZentrolWidgetSnapshot.h"

namespace zentrol {

// The snapshot on disk: one compact JSON line with sorted keys and dates in
// seconds since 1970, replaced atomically so the widget never reads half a file.
struct WidgetSnapshotFile {
    static constexpr std::string_view teamID = "ZX4K7T2Q9M";
    // The team identifier, ".", and the app's bundle identifier.
    static constexpr std::string_view appGroupID = "ZX4K7T2Q9M.com.halvora.zentrol";
    static constexpr std::string_view fileName = "widget-snapshot.json";
    // Touched beside the snapshot to ask running widgets to read it again:
    // the widget program watches the folder, so any change there reloads it.
    static constexpr std::string_view reloadRequestName = "widget-reload-request";
    // Far beyond any snapshot the app writes; a larger file is not ours.
    static constexpr size_t maxFileBytes = 4 * 1024 * 1024;

    // Nothing when a number is infinite or NaN.
    static std::optional<std::string> encode(const ZentrolWidgetSnapshot& snapshot);
    // Nothing for anything but a complete snapshot of version 1 or lower.
    static std::optional<ZentrolWidgetSnapshot> decode(std::string_view bytes);
    // Writes "widget-snapshot.json" into `directory`, creating it when missing.
    static Expected<void, FileError> write(const ZentrolWidgetSnapshot& snapshot, const std::string& directory);
    // `failure`, when given, gets why a file that is there couldn't be read.
    static std::optional<ZentrolWidgetSnapshot> read(const std::string& directory,
                                                     std::optional<FileError>* failure = nullptr);
    // Asks every running widget to reload its timeline (the app's reload of
    // all timelines); `now` is written so each request changes the file.
    static Expected<void, FileError> requestReload(const std::string& directory, Date now);

    static std::string path(const std::string& directory);
};

}  // namespace zentrol
