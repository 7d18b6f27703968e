#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

struct FileError;

// The settings domain kept as a typed property list on disk. Every change is
// a locked read-modify-write of the whole file, written atomically, so two
// processes never lose each other's keys. Launch arguments "-key value" form
// a read-only layer above it. A settings file that is the user's own link to
// a file they keep elsewhere is written through, and the link stays. A change
// that can't be written still applies in this process, and is written with
// the next one that can.
class PlistSettingsStore final : public SettingsStore {
public:
    explicit PlistSettingsStore(std::string path, std::vector<std::string> launchArguments = {});
    ~PlistSettingsStore() override;

    // The one store of the settings file at `path` in this process, made on
    // first use: every part of the program reads and writes through it, so
    // none sets an unreadable file aside unseen by the others and none writes
    // over another's keys. Arguments given replace its launch-argument layer.
    static std::shared_ptr<PlistSettingsStore> shared(const std::string& path,
                                                      const std::vector<std::string>& launchArguments = {});

    std::optional<PlistValue> object(std::string_view key) const override;
    bool set(std::string_view key, PlistValue value) override;
    bool remove(std::string_view key) override;
    std::string lastError() const override;
    std::vector<std::string> storedKeys() const override;
    int addObserver(Observer observer) override;
    void removeObserver(int token) override;

    // Picks up a file another process wrote; tells observers what changed.
    void reloadIfChanged();
    // A descriptor that becomes readable when the file may have changed; the
    // owner polls it and calls handleWatchEvents(). -1 when watching failed.
    int watchDescriptor();
    void handleWatchEvents();

    const std::string& path() const { return path_; }
    // Where an unreadable settings file was moved aside, if one was. A file
    // that cannot be read is left in place until a change must be written.
    std::optional<std::string> quarantinedFile() const;
    // Whether the stored settings could not be read (defaults are in use).
    bool isUnreadable() const;
    // The sentence that tells the user so: where the file is and what is used.
    std::optional<std::string> damageSentence() const;

    // While the last change could not be written: the sentence that says
    // why ("Zentrol couldn’t save its settings: …").
    std::optional<std::string> saveFailure() const;
    // Told once when writing starts to fail (with that sentence) and once
    // when a write works again (with none), on the thread that wrote.
    void setSaveWatcher(std::function<void(const std::optional<std::string>& failure)> watcher);
    // Told the damage sentence each time a write sets an unreadable file
    // aside, on the thread that wrote: at launch, or under the running
    // program, where the file written holds every setting this store held.
    void setDamageWatcher(std::function<void(const std::string& sentence)> watcher);

    // "-key value" pairs of a program's arguments (argv[0] excluded).
    static PlistValue::Dictionary parseLaunchArguments(const std::vector<std::string>& arguments);

private:
    static constexpr uint64_t maxFileBytes = 64ull << 20;

    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        int64_t size = -1;
        int64_t mtimeNs = 0;
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };

    // One key set or removed; none writes what the store holds.
    struct Change {
        std::string key;
        std::optional<PlistValue> value;
    };
    bool mutate(std::optional<Change> change);
    std::optional<std::string> damageSentenceLocked() const;
    // Reads the file; an unreadable one reads as empty. Caller holds mutex_.
    PlistValue::Dictionary loadLocked(std::vector<std::string>* changedKeys);
    FileIdentity currentIdentity() const;
    void notify(const std::vector<std::string>& keys);
    int lockFile() const;
    // Notes how the last write went; answers what the watcher is to hear, if anything.
    std::optional<std::optional<std::string>> noteSaved(const FileError* failure);

    std::string path_;
    PlistValue::Dictionary arguments_;
    mutable std::mutex mutex_;
    PlistValue::Dictionary values_;
    FileIdentity identity_;
    std::string lastError_;
    std::optional<std::string> quarantined_;
    bool unreadable_ = false;  // the file now at path_ could not be read
    bool tooLarge_ = false;    // … because it is over the read cap
    bool quarantinedTooLarge_ = false;
    // The file was found unreadable while this store held settings, which
    // it kept (a launch that can't read it starts from the defaults).
    bool heldOverDamage_ = false;
    bool quarantinedOverHeld_ = false;
    std::optional<std::string> saveFailure_;
    std::function<void(const std::optional<std::string>&)> saveWatcher_;
    std::function<void(const std::string&)> damageWatcher_;
    std::map<int, Observer> observers_;
    int nextToken_ = 1;
    int watchFd_ = -1;
};

}  // namespace zentrol
