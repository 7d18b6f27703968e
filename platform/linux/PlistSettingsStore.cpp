#include "platform/linux/PlistSettingsStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/common/AtomicFile.h"
#include "core/common/StoredDamage.h"

namespace zentrol {
namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Holds an advisory lock on the domain's lock file for one read-modify-write.
class ScopedFileLock {
public:
    explicit ScopedFileLock(int fd) : fd_(fd)
    {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~ScopedFileLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    ScopedFileLock(const ScopedFileLock&) = delete;
    ScopedFileLock& operator=(const ScopedFileLock&) = delete;

private:
    int fd_;
};

}  // namespace

PlistValue::Dictionary PlistSettingsStore::parseLaunchArguments(const std::vector<std::string>& arguments)
{
    PlistValue::Dictionary values;
    for (size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        if (flag.size() < 2 || flag[0] != '-' || flag[1] == '-') continue;
        values.insert_or_assign(flag.substr(1), PlistValue::string(arguments[i + 1]));
        ++i;
    }
    return values;
}

PlistSettingsStore::PlistSettingsStore(std::string path, std::vector<std::string> launchArguments)
    : path_(std::move(path)), arguments_(parseLaunchArguments(launchArguments))
{
    std::lock_guard guard(mutex_);
    values_ = loadLocked(nullptr);
}

std::shared_ptr<PlistSettingsStore> PlistSettingsStore::shared(const std::string& path,
                                                               const std::vector<std::string>& launchArguments)
{
    static std::mutex lock;
    static std::weak_ptr<PlistSettingsStore> current;
    std::lock_guard guard(lock);
    if (auto store = current.lock(); store && store->path_ == path) {
        if (!launchArguments.empty()) {
            std::lock_guard values(store->mutex_);
            store->arguments_ = parseLaunchArguments(launchArguments);
        }
        store->reloadIfChanged();
        return store;
    }
    auto store = std::make_shared<PlistSettingsStore>(path, launchArguments);
    current = store;
    return store;
}

PlistSettingsStore::~PlistSettingsStore()
{
    if (watchFd_ >= 0) ::close(watchFd_);
}

PlistSettingsStore::FileIdentity PlistSettingsStore::currentIdentity() const
{
    struct stat st{};
    if (::stat(path_.c_str(), &st) != 0) return {};
    return {st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

PlistValue::Dictionary PlistSettingsStore::loadLocked(std::vector<std::string>* changedKeys)
{
    identity_ = currentIdentity();
    PlistValue::Dictionary loaded;
    unreadable_ = false;
    tooLarge_ = false;
    const auto read = AtomicFile::readStored(path_, maxFileBytes);
    if (!read) {
        // A missing file is a first launch; any other failure (no permission,
        // a folder in its place, past the size it reads) is settings that
        // could not be read.
        unreadable_ = read.error().code != ENOENT;
        tooLarge_ = read.error().code == EFBIG;
    } else if (!read->bytes.empty()) {
        const auto parsed = PlistValue::parse(read->bytes);
        if (parsed && parsed->asDictionary())
            loaded = *parsed->asDictionary();
        else
            unreadable_ = true;
    }
    // A file found damaged or replaced under a running store takes nothing
    // from it: what it holds is written, whole, in the damaged file's place.
    if (unreadable_) {
        heldOverDamage_ = !values_.empty();
        return values_;
    }
    if (changedKeys) {
        for (const auto& [key, value] : loaded) {
            const auto old = values_.find(key);
            if (old == values_.end() || !(old->second == value)) changedKeys->push_back(key);
        }
        for (const auto& [key, value] : values_)
            if (!loaded.count(key)) changedKeys->push_back(key);
    }
    return loaded;
}

int PlistSettingsStore::lockFile() const
{
    const std::string lockPath = folderOf(path_) + "/." + nameOf(path_) + ".lock";
    // Never waits on a pipe or follows a link: anything but a regular file
    // in its place goes aside (it holds nothing) and a new one is made.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
        struct stat st{};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
        if (fd >= 0) ::close(fd);
        if (!AtomicFile::holdsOtherThanRegularFile(lockPath) || !AtomicFile::keepAside(lockPath)) break;
    }
    return -1;
}

std::optional<PlistValue> PlistSettingsStore::object(std::string_view key) const
{
    std::lock_guard guard(mutex_);
    const std::string k(key);
    if (const auto it = arguments_.find(k); it != arguments_.end()) return it->second;
    if (const auto it = values_.find(k); it != values_.end()) return it->second;
    return std::nullopt;
}

std::vector<std::string> PlistSettingsStore::storedKeys() const
{
    std::lock_guard guard(mutex_);
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_) keys.push_back(key);
    return keys;
}

bool PlistSettingsStore::set(std::string_view key, PlistValue value)
{
    return mutate(Change{std::string(key), std::move(value)});
}

bool PlistSettingsStore::remove(std::string_view key) { return mutate(Change{std::string(key), std::nullopt}); }

bool PlistSettingsStore::mutate(std::optional<Change> change)
{
    std::vector<std::string> changed;
    std::optional<std::optional<std::string>> told;
    std::optional<std::string> damageTold;
    std::function<void(const std::optional<std::string>&)> watcher;
    std::function<void(const std::string&)> damageWatcher;
    bool ok = true;
    {
        std::lock_guard guard(mutex_);
        // The values with the change applied; whether it changes anything.
        const auto applied = [&](PlistValue::Dictionary values) {
            bool differs = false;
            if (change) {
                const auto old = values.find(change->key);
                differs = change->value ? (old == values.end() || !(old->second == *change->value)) : old != values.end();
                if (change->value)
                    values.insert_or_assign(change->key, *change->value);
                else
                    values.erase(change->key);
            }
            return std::make_pair(std::move(values), differs);
        };
        // What could not be written still applies here, until the next write takes it along.
        const auto applyUnsaved = [&](const FileError& error) {
            lastError_ = error.message();
            auto [next, differs] = applied(values_);
            values_ = std::move(next);
            if (differs) changed.push_back(change->key);
            told = noteSaved(&error);
            ok = false;
        };
        if (auto made = AtomicFile::createDirectories(folderOf(path_), 0700); !made) {
            applyUnsaved(made.error());
        } else {
            ScopedFileLock lock(lockFile());
            // Start from what is on disk now, so another process's keys survive.
            if (currentIdentity() != identity_) values_ = loadLocked(&changed);
            // Never write over a file that could not be read: it moves aside first,
            // and when it cannot, nothing is written. The user's own link to
            // another owner's file is neither: it stays, and so does its target.
            std::optional<FileError> keepFailure = AtomicFile::othersFileBehindOwnLink(path_);
            if (unreadable_ && !keepFailure) {
                if (auto kept = AtomicFile::keepAside(path_); !kept) {
                    keepFailure = kept.error();
                } else {
                    quarantined_ = *kept;
                    quarantinedTooLarge_ = tooLarge_;
                    quarantinedOverHeld_ = heldOverDamage_;
                    unreadable_ = tooLarge_ = false;
                    damageTold = damageSentenceLocked();
                }
            }
            if (keepFailure) {
                applyUnsaved(*keepFailure);
            } else {
                auto [next, differs] = applied(values_);
                AtomicFile::removeStaleTemporaries(AtomicFile::ownLinkTarget(path_).value_or(path_));
                // Through the user's own link to their file, which stays a link.
                if (auto written = AtomicFile::writeThroughOwnLink(path_, PlistValue::dictionary(next).toBinary(), 0600);
                    !written) {
                    applyUnsaved(written.error());
                } else {
                    values_ = std::move(next);
                    identity_ = currentIdentity();
                    if (differs) changed.push_back(change->key);
                    told = noteSaved(nullptr);
                }
            }
        }
        if (told) watcher = saveWatcher_;
        if (damageTold) damageWatcher = damageWatcher_;
    }
    notify(changed);
    if (damageTold && damageWatcher) damageWatcher(*damageTold);
    if (told && watcher) watcher(*told);
    return ok;
}

std::optional<std::optional<std::string>> PlistSettingsStore::noteSaved(const FileError* failure)
{
    if (!failure) {
        if (!saveFailure_) return std::nullopt;
        saveFailure_.reset();
        return std::optional<std::string>();
    }
    const bool first = !saveFailure_;
    saveFailure_ = StoredDamage::notSaved("settings", *failure, "Your changes apply until Zentrol quits.");
    if (!first) return std::nullopt;
    return std::optional<std::string>(saveFailure_);
}

std::optional<std::string> PlistSettingsStore::saveFailure() const
{
    std::lock_guard guard(mutex_);
    return saveFailure_;
}

void PlistSettingsStore::setSaveWatcher(std::function<void(const std::optional<std::string>& failure)> watcher)
{
    std::lock_guard guard(mutex_);
    saveWatcher_ = std::move(watcher);
}

std::string PlistSettingsStore::lastError() const
{
    std::lock_guard guard(mutex_);
    return lastError_;
}

std::optional<std::string> PlistSettingsStore::quarantinedFile() const
{
    std::lock_guard guard(mutex_);
    return quarantined_;
}

bool PlistSettingsStore::isUnreadable() const
{
    std::lock_guard guard(mutex_);
    return unreadable_ || quarantined_.has_value();
}

std::optional<std::string> PlistSettingsStore::damageSentence() const
{
    std::lock_guard guard(mutex_);
    return damageSentenceLocked();
}

std::optional<std::string> PlistSettingsStore::damageSentenceLocked() const
{
    constexpr std::string_view what = "settings file";
    const auto instead = [](bool held) { return held ? "using the settings it had" : "using the default settings"; };
    const auto reason = [this](bool tooLarge) {
        return tooLarge ? StoredDamage::reason(FileError{EFBIG, path_, "read", maxFileBytes}) : std::string();
    };
    if (unreadable_) return StoredDamage::left(what, path_, instead(heldOverDamage_), false, reason(tooLarge_));
    if (quarantined_)
        return StoredDamage::kept(what, instead(quarantinedOverHeld_), *quarantined_, reason(quarantinedTooLarge_));
    return std::nullopt;
}

void PlistSettingsStore::setDamageWatcher(std::function<void(const std::string& sentence)> watcher)
{
    std::lock_guard guard(mutex_);
    damageWatcher_ = std::move(watcher);
}

int PlistSettingsStore::addObserver(Observer observer)
{
    std::lock_guard guard(mutex_);
    const int token = nextToken_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void PlistSettingsStore::removeObserver(int token)
{
    std::lock_guard guard(mutex_);
    observers_.erase(token);
}

void PlistSettingsStore::notify(const std::vector<std::string>& keys)
{
    if (keys.empty()) return;
    std::map<int, Observer> observers;
    {
        std::lock_guard guard(mutex_);
        observers = observers_;
    }
    for (const auto& key : keys)
        for (auto& [token, observer] : observers) observer(key);
}

void PlistSettingsStore::reloadIfChanged()
{
    std::vector<std::string> changed;
    bool restore = false;
    {
        std::lock_guard guard(mutex_);
        if (currentIdentity() == identity_) return;
        values_ = loadLocked(&changed);
        restore = unreadable_ && heldOverDamage_;
    }
    notify(changed);
    // At once, not with the next change: a quit before it would leave the
    // next launch only the damaged file.
    if (restore) (void)mutate(std::nullopt);
}

int PlistSettingsStore::watchDescriptor()
{
    std::lock_guard guard(mutex_);
    if (watchFd_ >= 0) return watchFd_;
    if (!AtomicFile::createDirectories(folderOf(path_), 0700)) return -1;
    watchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd_ < 0) return -1;
    // The file is replaced by rename, so watch its folder.
    constexpr uint32_t events = IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_CREATE;
    if (::inotify_add_watch(watchFd_, folderOf(path_).c_str(), events) < 0) {
        ::close(watchFd_);
        watchFd_ = -1;
        return watchFd_;
    }
    // The user's own link: their file is replaced in its own folder.
    if (const auto target = AtomicFile::ownLinkTarget(path_)) (void)::inotify_add_watch(watchFd_, folderOf(*target).c_str(), events);
    return watchFd_;
}

void PlistSettingsStore::handleWatchEvents()
{
    if (watchFd_ >= 0) {
        alignas(inotify_event) char buffer[4096];
        while (::read(watchFd_, buffer, sizeof buffer) > 0) {
        }
    }
    reloadIfChanged();
}

}  // namespace zentrol
