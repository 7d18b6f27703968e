#include "platform/sim/StagedUpdate.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "core/common/AtomicFile.h"
#include "core/common/StoredDamage.h"
#include "core/common/ZentrolPaths.h"
#include "platform/sim/Appcast.h"
#include "platform/sim/SimulatedUpdateFramework.h"

namespace zentrol {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t maxManifestBytes = 64 * 1024;
constexpr uint64_t maxJournalBytes = 64 * 1024;

std::optional<std::string> infoString(const PlistValue::Dictionary& info, std::string_view key)
{
    const auto it = info.find(std::string(key));
    if (it == info.end() || !it->second.asString()) return std::nullopt;
    return *it->second.asString();
}

std::string currentVersion(const PlistValue::Dictionary& info)
{
    return infoString(info, "CFBundleVersion").value_or(infoString(info, "CFBundleShortVersionString").value_or("0"));
}

bool isDirectory(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void removeTree(const std::string& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Swaps two paths in one step where the file system can; otherwise in two
// renames, undoing the first when the second fails.
bool exchange(const std::string& a, const std::string& b)
{
    if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    const std::string aside = a + ".swap";
    if (::rename(a.c_str(), aside.c_str()) != 0) return false;
    if (::rename(b.c_str(), a.c_str()) != 0) {
        (void)::rename(aside.c_str(), a.c_str());
        return false;
    }
    if (::rename(aside.c_str(), b.c_str()) != 0) return false;
    return true;
}

struct Journal {
    std::string bundle;
    std::string previous;  // the folder that holds the old bundle
    std::string version;
    int64_t launches = 0;
};

// A journal that is missing reads as none; one that is there but can't be
// read (or isn't a file) as damaged, to be kept rather than acted on.
struct JournalRead {
    std::optional<Journal> journal;
    bool damaged = false;
    std::string reason;  // why it is, where there is more to say than that
};

JournalRead readJournal(const std::string& path)
{
    const auto contents = AtomicFile::readStored(path, maxJournalBytes);
    if (!contents && (contents.error().code == ENOENT || contents.error().code == ENOTDIR)) return {};
    if (!contents) return {std::nullopt, true, StoredDamage::reason(contents.error())};
    const auto json = nlohmann::json::parse(contents->bytes, nullptr, false);
    if (!json.is_object()) return {std::nullopt, true};
    Journal journal;
    try {
        journal.bundle = json.at("bundle").get<std::string>();
        journal.previous = json.at("previous").get<std::string>();
        journal.version = json.value("version", std::string());
        journal.launches = json.value("launches", int64_t{0});
    } catch (const nlohmann::json::exception&) {
        return {std::nullopt, true};
    }
    if (journal.bundle.empty() || journal.previous.empty()) return {std::nullopt, true};
    return {std::move(journal), false};
}

bool writeJournal(const std::string& path, const Journal& journal)
{
    const nlohmann::json json{{"bundle", journal.bundle},
                              {"previous", journal.previous},
                              {"version", journal.version},
                              {"launches", journal.launches}};
    if (!AtomicFile::createDirectories(ZentrolPaths::folderOf(path), 0700)) return false;
    return AtomicFile::write(path, json.dump() + "\n", 0600).hasValue();
}

// The one bundle folder at the top of an unpacked archive.
std::optional<std::string> unpackedBundle(const std::string& folder)
{
    std::optional<std::string> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().extension() != ".app" || !isDirectory(entry.path().string())) return std::nullopt;
        if (found) return std::nullopt;
        found = entry.path().string();
    }
    if (error) return std::nullopt;
    return found;
}

}  // namespace

// MARK: - Staged update

std::string StagedUpdate::archivePath() const { return ZentrolPaths::join(folder, archive); }

std::string StagedUpdate::defaultDirectory() { return ZentrolPaths::supportFile("Updates"); }

Expected<void, std::string> StagedUpdate::writeManifest(const std::string& folder, const UpdateItem& item,
                                                        const std::string& archiveName)
{
    const nlohmann::json json{{"version", item.version},
                              {"displayVersion", item.displayVersion},
                              {"archive", archiveName},
                              {"length", item.archiveLength},
                              {"edSignature", item.edSignature}};
    const auto written = AtomicFile::write(ZentrolPaths::join(folder, manifestName),
                                           json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                                           0600);
    if (!written) return Unexpected{written.error().message()};
    return {};
}

std::optional<StagedUpdate> StagedUpdate::newest(const std::string& stagingDirectory)
{
    std::optional<StagedUpdate> best;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(stagingDirectory, error)) {
        if (!isDirectory(entry.path().string())) continue;
        const auto contents = AtomicFile::readStored(ZentrolPaths::join(entry.path().string(), manifestName), maxManifestBytes);
        if (!contents) continue;
        const auto json = nlohmann::json::parse(contents->bytes, nullptr, false);
        if (!json.is_object()) continue;
        StagedUpdate staged;
        staged.folder = entry.path().string();
        try {
            staged.version = json.at("version").get<std::string>();
            staged.displayVersion = json.value("displayVersion", staged.version);
            staged.archive = json.at("archive").get<std::string>();
            staged.length = json.value("length", uint64_t{0});
            staged.edSignature = json.at("edSignature").get<std::string>();
        } catch (const nlohmann::json::exception&) {
            continue;
        }
        // The archive is a file of this folder, never a path elsewhere.
        if (staged.version.empty() || staged.archive.empty() || staged.archive.find('/') != std::string::npos ||
            staged.archive == "." || staged.archive == "..")
            continue;
        if (!best || Appcast::compareVersions(staged.version, best->version) > 0) best = std::move(staged);
    }
    return best;
}

// MARK: - Installer

StagedUpdateInstaller::StagedUpdateInstaller(Environment environment) : env_(std::move(environment)) {}

std::string StagedUpdateInstaller::bundlePath() const
{
    // Contents/MacOS/Zentrol → the bundle folder.
    return ZentrolPaths::folderOf(ZentrolPaths::folderOf(ZentrolPaths::folderOf(env_.executablePath)));
}

std::string StagedUpdateInstaller::journalPath() const
{
    return ZentrolPaths::join(env_.stagingDirectory, journalName);
}

std::optional<std::string> StagedUpdateInstaller::cannotReplaceReason(const std::string& executablePath)
{
    const std::string contents = ZentrolPaths::folderOf(ZentrolPaths::folderOf(executablePath));
    const std::string bundle = ZentrolPaths::folderOf(contents);
    const std::string parent = ZentrolPaths::folderOf(bundle);
    if (!bundle.ends_with(".app") || ZentrolPaths::join(bundle, "Contents") != contents)
        return "This copy of Zentrol isn’t an installed app bundle, so it can’t replace itself.";
    // The build puts the bundle right in the build folder, beside CMake's cache.
    if (::access(ZentrolPaths::join(parent, "CMakeCache.txt").c_str(), F_OK) == 0)
        return "This copy of Zentrol runs from a build folder, so it can’t replace itself.";
    if (::access(parent.c_str(), W_OK) != 0 || ::access(bundle.c_str(), W_OK) != 0)
        return "Zentrol can’t replace itself: the folder “" + parent + "” isn’t writable for you.";
    return std::nullopt;
}

StagedUpdateInstaller::Result StagedUpdateInstaller::atLaunch()
{
    // A new bundle that was put in place at an earlier launch.
    const JournalRead read = readJournal(journalPath());
    std::optional<std::string> damage;
    if (read.damaged) {
        // Whether an earlier install awaits its first start can't be told:
        // the bundle stays as it is, and the record for whoever looks.
        constexpr std::string_view what = "record of an update being installed",
                                   instead = "keeping the version that is installed now";
        const auto kept = AtomicFile::keepAside(journalPath());
        damage = kept ? StoredDamage::kept(what, instead, *kept, read.reason)
                      : StoredDamage::left(what, journalPath(), instead, false, read.reason);
        // One it can't move aside stays, and no install writes over it.
        if (!kept) return {Outcome::nothingToDo, {}, {}, damage};
    } else if (const auto& journal = read.journal) {
        if (journal->bundle == bundlePath() && isDirectory(journal->previous)) {
            if (journal->launches >= 1) return rollBack(journal->bundle, journal->previous);
            Journal next = *journal;
            next.launches = 1;
            (void)writeJournal(journalPath(), next);
            return {Outcome::awaitingSuccess, {}, {}};
        }
        // Another copy's journal, or one whose old bundle is gone: nothing to undo.
        (void)::unlink(journalPath().c_str());
    }

    const auto staged = StagedUpdate::newest(env_.stagingDirectory);
    if (!staged) return {Outcome::nothingToDo, {}, {}, damage};
    if (auto reason = cannotReplaceReason(env_.executablePath))
        return {Outcome::cannotReplace, {}, std::move(reason), damage};
    Result result = install(*staged);
    result.damage = std::move(damage);
    return result;
}

StagedUpdateInstaller::Result StagedUpdateInstaller::install(const StagedUpdate& staged)
{
    const std::string name = staged.displayVersion.empty() ? staged.version : staged.displayVersion;
    if (Appcast::compareVersions(staged.version, currentVersion(env_.infoDictionary)) <= 0)
        return discard(staged, "Zentrol " + name + " isn’t newer than this version.");

    // Verified again: the file may have changed since it was downloaded.
    const auto archive = AtomicFile::readStored(staged.archivePath(), SimulatedUpdateFramework::maxArchiveBytes);
    if (!archive)
        return discard(staged, "The downloaded update to Zentrol " + name + " couldn’t be read.");
    const std::string key = infoString(env_.infoDictionary, UpdateFrameworkInfo::publicKeyKey).value_or("");
    const bool lengthMatches = staged.length == 0 || archive->bytes.size() == staged.length;
    if (!lengthMatches || !UpdateSignature::verify(key, staged.edSignature, archive->bytes))
        return discard(staged, "The update to Zentrol " + name + " is improperly signed and was not installed.");

    const std::string bundle = bundlePath();
    const std::string work = bundle + std::string(workFolderSuffix);
    removeTree(work);
    if (::mkdir(work.c_str(), 0700) != 0)
        return discard(staged, "The update to Zentrol " + name + " couldn’t be unpacked: " + std::strerror(errno) + ".");
    if (!env_.tools) {
        removeTree(work);
        return discard(staged, "The update to Zentrol " + name + " couldn’t be unpacked.");
    }
    ToolRequest request;
    request.path = "/bin/tar";
    request.arguments = {"-x", "--no-same-owner", "-f", staged.archivePath(), "-C", work};
    request.timeoutSeconds = 300;
    const ToolResult unpacked = env_.tools->run(request);
    const auto newBundle = unpacked.succeeded() ? unpackedBundle(work) : std::nullopt;
    if (!newBundle) {
        removeTree(work);
        return discard(staged, "The update to Zentrol " + name + " couldn’t be unpacked.");
    }

    // The new bundle must be this app at the version the feed named.
    const auto plist = AtomicFile::readStored(ZentrolPaths::join(*newBundle, "Contents/Info.plist"), 1 << 20);
    const auto parsed = plist ? PlistValue::parse(plist->bytes) : std::nullopt;
    const PlistValue::Dictionary* info = parsed ? parsed->asDictionary() : nullptr;
    const auto executable = info ? infoString(*info, "CFBundleExecutable") : std::nullopt;
    const std::string newExecutable =
        executable ? ZentrolPaths::join(*newBundle, "Contents/MacOS/" + *executable) : std::string();
    const bool fits = info && executable && executable->find('/') == std::string::npos &&
                      infoString(*info, "CFBundleIdentifier") == infoString(env_.infoDictionary, "CFBundleIdentifier") &&
                      infoString(*info, "CFBundleVersion") == staged.version &&
                      ::access(newExecutable.c_str(), X_OK) == 0;
    if (!fits) {
        removeTree(work);
        return discard(staged, "The update to Zentrol " + name + " isn’t a build of this app.");
    }

    // The one step that changes what is installed: the folders trade places.
    if (!exchange(*newBundle, bundle)) {
        const std::string why = std::strerror(errno);
        removeTree(work);
        return discard(staged, "Zentrol " + name + " couldn’t be put in place: " + why + ".");
    }
    // `work` now holds the old bundle: it stays until the new one has started.
    const std::string previous = bundle + std::string(previousFolderSuffix);
    removeTree(previous);
    std::string kept = work;
    if (::rename(work.c_str(), previous.c_str()) == 0) kept = previous;
    (void)writeJournal(journalPath(), {bundle, kept, staged.version, 0});
    removeTree(staged.folder);
    return {Outcome::installed, ZentrolPaths::join(bundle, "Contents/MacOS/" + *executable), {}};
}

StagedUpdateInstaller::Result StagedUpdateInstaller::rollBack(const std::string& bundle, const std::string& previous)
{
    (void)::unlink(journalPath().c_str());
    const std::string name = ZentrolPaths::join(previous, std::string(fs::path(bundle).filename()));
    if (!isDirectory(name) || !exchange(name, bundle)) return {};
    // `previous` now holds the bundle whose start failed.
    removeTree(previous);
    return {Outcome::rolledBack, env_.executablePath,
            std::string("The new version of Zentrol didn’t start, so the previous version was put back.")};
}

StagedUpdateInstaller::Result StagedUpdateInstaller::discard(const StagedUpdate& staged, const std::string& why)
{
    removeTree(staged.folder);
    return {Outcome::discarded, {}, why};
}

StagedUpdateInstaller::Result StagedUpdateInstaller::revert()
{
    const auto journal = readJournal(journalPath()).journal;
    if (!journal || journal->bundle != bundlePath()) return {};
    return rollBack(journal->bundle, journal->previous);
}

void StagedUpdateInstaller::launchSucceeded()
{
    const auto journal = readJournal(journalPath()).journal;
    if (!journal || journal->bundle != bundlePath() || journal->launches < 1) return;
    removeTree(journal->previous);
    (void)::unlink(journalPath().c_str());
}

}  // namespace zentrol
