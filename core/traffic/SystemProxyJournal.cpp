#include "core/traffic/SystemProxyJournal.h"

#include <cerrno>
#include <limits>

#include <nlohmann/json.hpp>

namespace zentrol {
namespace {

// Far above any real journal; a bigger file is not one of ours.
constexpr uint64_t maxFileBytes = 4u << 20;

bool isInt64(const nlohmann::json& v)
{
    return v.is_number_integer() &&
           !(v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()));
}

}  // namespace

SystemProxyJournal::SystemProxyJournal(Date appliedAt, std::string proxyHost, int64_t proxyPort,
                                       std::map<std::string, ServiceProxySettings> previous)
    : appliedAt(appliedAt), proxyHost(std::move(proxyHost)), proxyPort(proxyPort), previous(std::move(previous))
{
}

std::optional<std::string> SystemProxyJournal::encoded() const
{
    nlohmann::json previousJSON = nlohmann::json::object();
    for (const auto& [service, settings] : previous) previousJSON[service] = settings;
    const nlohmann::json j{{"version", version},
                           {"appliedAt", appliedAt.timeIntervalSince1970()},
                           {"proxyHost", proxyHost},
                           {"proxyPort", proxyPort},
                           {"previous", std::move(previousJSON)}};
    try {
        return j.dump();  // objects keep their keys sorted
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<SystemProxyJournal> SystemProxyJournal::decode(std::string_view bytes)
{
    try {
        const auto j = nlohmann::json::parse(bytes);
        const auto& version = j.at("version");
        if (!isInt64(version) || version.get<int64_t>() != currentVersion) return std::nullopt;
        const auto& appliedAt = j.at("appliedAt");
        const auto& proxyHost = j.at("proxyHost");
        const auto& proxyPort = j.at("proxyPort");
        const auto& previous = j.at("previous");
        if (!appliedAt.is_number() || !proxyHost.is_string() || !isInt64(proxyPort) || !previous.is_object())
            return std::nullopt;
        SystemProxyJournal journal(Date::fromTimeIntervalSince1970(appliedAt.get<double>()), proxyHost.get<std::string>(),
                                   proxyPort.get<int64_t>(), {});
        for (const auto& [service, settings] : previous.items())
            journal.previous.emplace(service, settings.get<ServiceProxySettings>());
        return journal;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

Expected<void, FileError> SystemProxyJournal::write(const std::string& path) const
{
    const auto bytes = encoded();
    if (!bytes) return Unexpected{FileError{EILSEQ, path, "write"}};
    return AtomicFile::write(path, *bytes, fileMode);
}

std::optional<SystemProxyJournal> SystemProxyJournal::read(const std::string& path, std::optional<FileError>* failure)
{
    const auto file = AtomicFile::readStored(path, maxFileBytes);
    if (!file) {
        if (failure) *failure = file.error();
        return std::nullopt;
    }
    return decode(file->bytes);
}

}  // namespace zentrol
