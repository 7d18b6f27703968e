#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/Expected.h"
#include "core/common/PlistValue.h"
#include "zentrol/platform/ToolRunner.h"
#include "zentrol/platform/UpdateFramework.h"

namespace zentrol {

// An update that was downloaded and verified, waiting in its own folder of
// the staging directory for the next launch: the archive and a manifest
// that names it, its versions and its signature, so that launch can verify
// it again before anything is replaced.
struct StagedUpdate {
    static constexpr std::string_view manifestName = "staged.json";

    std::string folder;          // <staging>/<version>
    std::string version;         // the build, compared with CFBundleVersion
    std::string displayVersion;
    std::string archive;         // the file's name inside `folder`
    uint64_t length = 0;
    std::string edSignature;

    std::string archivePath() const;

    // Where the app keeps staged updates: "Updates" in its support folder.
    static std::string defaultDirectory();

    static Expected<void, std::string> writeManifest(const std::string& folder, const UpdateItem& item,
                                                     const std::string& archiveName);
    // The newest staged update of `stagingDirectory`; nothing when none is
    // there. A folder whose manifest does not read is left out.
    static std::optional<StagedUpdate> newest(const std::string& stagingDirectory);
};

// Puts a staged update in place at launch, the way the update framework of
// the Mac does when the app quits: the archive is verified again against the
// running app's public key, unpacked beside the bundle, and swapped with it
// in one rename; the old bundle is kept until the new one has started, then
// removed. A new start that never reports success is rolled back at the
// launch after it. A copy that can't replace itself (one run from a build
// folder, or from a folder the user may not write) installs nothing.
//
// The bundle is the folder two levels above the executable
// (Zentrol.app/Contents/MacOS/Zentrol); the archive is a tar file, compressed
// or not, holding the new bundle folder at its top.
class StagedUpdateInstaller {
public:
    struct Environment {
        std::string executablePath;
        std::string stagingDirectory;
        PlistValue::Dictionary infoDictionary;  // the running bundle's
        ToolRunner* tools = nullptr;            // unpacks the archive
    };

    enum class Outcome {
        nothingToDo,
        // The new bundle is in place: run `executable` instead of this program.
        installed,
        // The last new start never succeeded: the old bundle is back; run `executable`.
        rolledBack,
        // This is the first start of a new bundle: report success once started.
        awaitingSuccess,
        // A staged update failed its checks and was removed; `message` says why.
        discarded,
        // This copy can't replace itself; the staged update stays where it is.
        cannotReplace,
    };
    struct Result {
        Outcome outcome = Outcome::nothingToDo;
        std::string executable;
        std::optional<std::string> message;
        // The journal of an earlier install could not be read and was kept
        // aside: the sentence that says so.
        std::optional<std::string> damage;
    };

    static constexpr std::string_view journalName = "install.json";
    // The unpacked new bundle, and then the old one, live in this folder
    // beside the bundle.
    static constexpr std::string_view workFolderSuffix = ".update";
    static constexpr std::string_view previousFolderSuffix = ".previous";

    explicit StagedUpdateInstaller(Environment environment);

    // Why the app at `executablePath` can't replace itself; none when it can.
    static std::optional<std::string> cannotReplaceReason(const std::string& executablePath);

    // What to do at launch, done: see Outcome.
    Result atLaunch();
    // The new start went well: the previous bundle and the journal go.
    void launchSucceeded();
    // Puts the previous bundle back after an install whose new program could
    // not be started at all.
    Result revert();

private:
    Result install(const StagedUpdate& staged);
    Result rollBack(const std::string& bundle, const std::string& previous);
    Result discard(const StagedUpdate& staged, const std::string& why);
    std::string bundlePath() const;
    std::string journalPath() const;

    Environment env_;
};

}  // namespace zentrol
