#include "core/widget/WidgetPlacementFile.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/common/ZentrolPaths.h"

namespace zentrol {

std::string WidgetPlacementFile::folder(const std::string& container) { return ZentrolPaths::join(container, folderName); }

std::string WidgetPlacementFile::path(const std::string& container, const WidgetPlacement& placement)
{
    // The family names only letters; anything else would not name a size.
    std::string family;
    for (const char c : placement.family)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) family.push_back(c);
    if (family.empty()) family = "widget";
    return ZentrolPaths::join(folder(container), std::to_string(placement.pid) + "-" + family + ".json");
}

std::string WidgetPlacementFile::encode(const WidgetPlacement& placement)
{
    const nlohmann::json entry{{"family", placement.family}, {"kind", placement.kind}, {"pid", placement.pid}};
    // Kind and family are our own ASCII names; replace anything else rather than throw.
    return entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<WidgetPlacement> WidgetPlacementFile::decode(std::string_view bytes)
{
    const auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (!json.is_object()) return std::nullopt;
    const auto kind = json.find("kind");
    if (kind == json.end() || !kind->is_string()) return std::nullopt;
    WidgetPlacement placement{kind->get<std::string>(), "", 0};
    if (const auto family = json.find("family"); family != json.end() && family->is_string())
        placement.family = family->get<std::string>();
    if (const auto pid = json.find("pid"); pid != json.end()) {
        if (!pid->is_number_integer()) return std::nullopt;
        placement.pid = pid->get<int64_t>();
        if (placement.pid <= 0) return std::nullopt;
    }
    return placement;
}

Expected<std::string, FileError> WidgetPlacementFile::write(const std::string& container, const WidgetPlacement& placement)
{
    if (auto made = AtomicFile::createDirectories(folder(container), 0700); !made) return Unexpected{made.error()};
    const std::string file = path(container, placement);
    if (auto written = AtomicFile::write(file, encode(placement), 0600); !written) return Unexpected{written.error()};
    return file;
}

void WidgetPlacementFile::remove(const std::string& container, const WidgetPlacement& placement)
{
    (void)::unlink(path(container, placement).c_str());
}

}  // namespace zentrol
