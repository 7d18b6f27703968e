#include "Zentrol/Inspector/BrowserArgumentsLoader.h"

#include "Zentrol/Common/OffThread.h"
#include "zentrol/platform/ProcessIntrospection.h"
#include "platform/linux/LinuxProcessIntrospection.h"

namespace zentrol {

BrowserArgumentsLoader::BrowserArgumentsLoader(Reader reader, QObject* parent)
    : QObject(parent), reader_(std::move(reader))
{
}

BrowserArgumentsLoader& BrowserArgumentsLoader::shared()
{
    static auto* loader = new BrowserArgumentsLoader([](int32_t pid) -> std::optional<std::vector<std::string>> {
        auto args = LinuxProcessIntrospection::shared().processArguments(pid);
        if (!args) return std::nullopt;
        return std::move(args->arguments);
    });
    return *loader;
}

void BrowserArgumentsLoader::arguments(const std::vector<ProcessRow>& rows, Done done)
{
    const auto missing = cache_.missing(rows);
    if (missing.empty()) {
        QMetaObject::invokeMethod(
            this, [this, rows, done = std::move(done)] { done(cache_.complete(rows, {})); }, Qt::QueuedConnection);
        return;
    }
    runOffThread(
        this, [reader = reader_, missing] { return BrowserArgumentsCache::readArguments(missing, reader); },
        [this, rows, done = std::move(done)](BrowserArgumentsCache::Arguments read) {
            done(cache_.complete(rows, read));
        });
}

}  // namespace zentrol
