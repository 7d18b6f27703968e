#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/process/BrowserArgumentsCache.h"

namespace zentrol {

// The app-wide cache of browser helpers' arguments on the GUI thread; the
// missing ones are read on the thread pool.
class BrowserArgumentsLoader final : public QObject {
    Q_OBJECT

public:
    using Reader = std::function<std::optional<std::vector<std::string>>(int32_t pid)>;
    using Done = std::function<void(BrowserArgumentsCache::Arguments)>;

    explicit BrowserArgumentsLoader(Reader reader, QObject* parent = nullptr);
    // Reads the arguments of this machine's processes.
    static BrowserArgumentsLoader& shared();

    // Every row's arguments, handed to `done` later on the GUI thread; a
    // call whose rows are all known reads nothing.
    void arguments(const std::vector<ProcessRow>& rows, Done done);

    const BrowserArgumentsCache& cache() const { return cache_; }

private:
    Reader reader_;
    BrowserArgumentsCache cache_;
};

}  // namespace zentrol
