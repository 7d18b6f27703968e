#include "halvora/HalvoraBundle.h"

#include <QCoreApplication>

#include "core/common/AtomicFile.h"
#include "core/common/ZentrolPaths.h"

namespace zentrol {

namespace {

std::optional<PlistValue::Dictionary>& stored()
{
    static std::optional<PlistValue::Dictionary> info;
    return info;
}

}  // namespace

PlistValue::Dictionary HalvoraBundle::readInfoDictionary(const std::string& executablePath)
{
    // Contents/MacOS/Zentrol → Contents/Info.plist
    const std::string contents = ZentrolPaths::folderOf(ZentrolPaths::folderOf(executablePath));
    const auto file = AtomicFile::readStored(ZentrolPaths::join(contents, "Info.plist"), 1 << 20);
    if (!file) return {};
    const auto parsed = PlistValue::parse(file->bytes);
    if (!parsed || !parsed->asDictionary()) return {};
    return *parsed->asDictionary();
}

const PlistValue::Dictionary& HalvoraBundle::infoDictionary()
{
    if (!stored()) {
        const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        stored() = exe.isEmpty() ? PlistValue::Dictionary{} : readInfoDictionary(exe.toStdString());
    }
    return *stored();
}

void HalvoraBundle::setInfoDictionary(PlistValue::Dictionary info) { stored() = std::move(info); }

std::optional<std::string> HalvoraBundle::infoString(std::string_view key) { return infoString(infoDictionary(), key); }

std::optional<std::string> HalvoraBundle::infoString(const PlistValue::Dictionary& info, std::string_view key)
{
    const auto it = info.find(std::string(key));
    if (it == info.end()) return std::nullopt;
    const std::string* text = it->second.asString();
    if (!text) return std::nullopt;
    return *text;
}

}  // namespace zentrol
