#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/AtomicFile.h"
#include "core/common/Date.h"
#include "core/traffic/ServiceProxySettings.h"

namespace zentrol {

// What the network services' web proxies were before the inspector pointed
// them at itself, kept on disk until they are put back.
struct SystemProxyJournal {
    static constexpr int64_t currentVersion = 1;
    static constexpr std::string_view fileName = "system-proxy-journal.json";
    // Owner only: the file names the user's proxy servers.
    static constexpr mode_t fileMode = 0600;

    int64_t version = currentVersion;
    Date appliedAt;
    std::string proxyHost;
    int64_t proxyPort = 0;
    std::map<std::string, ServiceProxySettings> previous;  // by service name

    SystemProxyJournal() = default;
    SystemProxyJournal(Date appliedAt, std::string proxyHost, int64_t proxyPort,
                       std::map<std::string, ServiceProxySettings> previous);

    // One line of JSON with sorted keys; nothing when a text is not UTF-8.
    std::optional<std::string> encoded() const;
    // Nothing when the bytes are not a version-1 journal with every key.
    static std::optional<SystemProxyJournal> decode(std::string_view bytes);

    // Atomic, mode 0600.
    Expected<void, FileError> write(const std::string& path) const;
    // Nothing when the file is missing, unreadable or does not decode;
    // `failure`, when given, gets why a file that is there couldn't be read.
    static std::optional<SystemProxyJournal> read(const std::string& path, std::optional<FileError>* failure = nullptr);

    friend bool operator==(const SystemProxyJournal&, const SystemProxyJournal&) = default;
};

}  // namespace zentrol
