#include "platform/sim/SimulatedUpdateFramework.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

#include "core/common/AtomicFile.h"
#include "core/common/Base64.h"
#include "core/common/ZentrolPaths.h"
#include "platform/sim/Appcast.h"
#include "platform/sim/StagedUpdate.h"

namespace zentrol {

namespace {

const std::string improperlySigned = "The update is improperly signed and could not be validated.";

bool isHTTPS(std::string_view url)
{
    if (url.size() < 8) return false;
    std::string scheme(url.substr(0, 8));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "https://" && url.size() > 8 && url[8] != '/';
}

std::optional<std::string> infoString(const PlistValue::Dictionary& info, std::string_view key)
{
    const auto it = info.find(std::string(key));
    if (it == info.end() || !it->second.asString()) return std::nullopt;
    return *it->second.asString();
}

std::string trimmed(std::string_view v)
{
    const auto first = v.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = v.find_last_not_of(" \t\r\n");
    return std::string(v.substr(first, last - first + 1));
}

// The archive's file name from its address: the last path component,
// without query or fragment, never a path of its own.
std::string archiveName(const std::string& url)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.empty() || name == "." || name == "..") return "update.archive";
    return name;
}

// A version as a folder name: only letters, digits, ".", "-" and "_".
std::string folderName(const std::string& version)
{
    std::string out;
    for (unsigned char c : version)
        out.push_back(std::isalnum(c) || c == '.' || c == '-' || c == '_' ? static_cast<char>(c) : '_');
    if (out.empty() || out == "." || out == "..") out = "update";
    return out;
}

}  // namespace

bool UpdateSignature::verify(std::string_view publicKeyBase64, std::string_view signatureBase64,
                             std::string_view message)
{
    const auto key = Base64::decoded(trimmed(publicKeyBase64));
    const auto signature = Base64::decoded(trimmed(signatureBase64));
    if (!key || key->size() != 32 || !signature || signature->size() != 64) return false;
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(key->data()), key->size());
    if (!pkey) return false;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    bool ok = false;
    if (ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1) {
        ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                              reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
    }
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

SimulatedUpdateFramework::SimulatedUpdateFramework(Environment environment, UpdaterDelegate& updaterDelegate,
                                                   UserDriverDelegate& userDriverDelegate)
    : env_(std::move(environment)), updaterDelegate_(updaterDelegate), userDriverDelegate_(userDriverDelegate)
{
}

SimulatedUpdateFramework::~SimulatedUpdateFramework() { *alive_ = false; }

UpdateFrameworkFactory SimulatedUpdateFramework::factory(std::function<Environment()> environment)
{
    return [environment](UpdaterDelegate& updater, UserDriverDelegate& driver) -> std::unique_ptr<UpdaterController> {
        return std::make_unique<SimulatedUpdateFramework>(environment(), updater, driver);
    };
}

Expected<void, UpdateFrameworkError> SimulatedUpdateFramework::start()
{
    if (started_) return {};
    if (!env_.settings || !env_.transport || !env_.windows || !env_.runInBackground || !env_.postToMain ||
        !env_.schedule)
        return Unexpected{UpdateFrameworkError{"The updater is missing parts it needs to run."}};
    const auto key = infoString(env_.infoDictionary, UpdateFrameworkInfo::publicKeyKey);
    const auto decoded = key ? Base64::decoded(trimmed(*key)) : std::nullopt;
    if (!decoded || decoded->size() != 32)
        return Unexpected{UpdateFrameworkError{"The app has no valid Ed25519 public key for checking updates."}};
    if (!isHTTPS(updaterDelegate_.feedURLString()))
        return Unexpected{UpdateFrameworkError{"The update feed address must use https."}};
    if (env_.stagingDirectory.empty())
        return Unexpected{UpdateFrameworkError{"The updater has no folder for downloaded updates."}};
    started_ = true;
    scheduleNextCheck();
    notify();
    return {};
}

bool SimulatedUpdateFramework::canCheckForUpdates() const { return started_ && !session_; }

std::optional<Date> SimulatedUpdateFramework::lastUpdateCheckDate() const
{
    if (!env_.settings) return std::nullopt;
    const auto value = env_.settings->object(lastCheckKey);
    if (!value) return std::nullopt;
    if (const auto date = value->asDate()) return *date;
    if (const auto seconds = env_.settings->exactNumber(lastCheckKey)) return Date::fromTimeIntervalSince1970(*seconds);
    return std::nullopt;
}

bool SimulatedUpdateFramework::automaticallyChecksForUpdates() const
{
    if (env_.settings)
        if (const auto stored = env_.settings->exactBool(automaticChecksKey)) return *stored;
    // Until the user decides, the app's Info.plist may switch them on.
    const auto it = env_.infoDictionary.find(std::string(automaticChecksKey));
    return it != env_.infoDictionary.end() && it->second.asBool().value_or(false);
}

void SimulatedUpdateFramework::setAutomaticallyChecksForUpdates(bool on)
{
    if (!env_.settings) return;
    (void)env_.settings->setBool(automaticChecksKey, on);
    if (started_) scheduleNextCheck();
}

void SimulatedUpdateFramework::checkForUpdates()
{
    if (!started_) return;
    if (session_) {
        // An update a scheduled check found waits for the user: show it now.
        if (session_->found && !session_->shownByFramework) {
            session_->shownByFramework = true;
            userDriverDelegate_.standardUserDriverDidReceiveUserAttention(*session_->found);
            present(*session_->found);
        }
        return;
    }
    beginCheck(true);
}

void SimulatedUpdateFramework::runScheduledCheck()
{
    const auto last = lastUpdateCheckDate();
    const Date now = env_.clock->now();
    // Due a day after the last check; a clock set back makes it due at once.
    const bool due = !last || now < *last || now - *last >= scheduledCheckInterval - 60;
    if (started_ && !session_ && automaticallyChecksForUpdates() && due) beginCheck(false);
    scheduleNextCheck();
}

int SimulatedUpdateFramework::addObserver(std::function<void()> changed)
{
    const int token = nextToken_++;
    observers_[token] = std::move(changed);
    return token;
}

void SimulatedUpdateFramework::removeObserver(int token) { observers_.erase(token); }

void SimulatedUpdateFramework::notify()
{
    const auto observers = observers_;
    for (const auto& [token, changed] : observers) changed();
}

std::string SimulatedUpdateFramework::currentVersion() const
{
    return infoString(env_.infoDictionary, "CFBundleVersion")
        .value_or(infoString(env_.infoDictionary, "CFBundleShortVersionString").value_or("0"));
}

std::string SimulatedUpdateFramework::currentDisplayVersion() const
{
    return infoString(env_.infoDictionary, "CFBundleShortVersionString").value_or(currentVersion());
}

void SimulatedUpdateFramework::beginCheck(bool userInitiated)
{
    session_ = Session{userInitiated, std::nullopt, userInitiated};
    notify();
    const std::string feed = updaterDelegate_.feedURLString();
    if (userInitiated) env_.windows->showChecking();
    if (!isHTTPS(feed)) {
        checked(userInitiated, Unexpected{"The update feed address must use https: " + feed});
        return;
    }
    UpdateTransport* transport = env_.transport;
    auto post = env_.postToMain;
    std::weak_ptr<bool> alive = alive_;
    env_.runInBackground([this, transport, post, alive, feed, userInitiated] {
        auto result = transport->fetch(feed, maxFeedBytes);
        post([this, alive, userInitiated, result = std::move(result)]() mutable {
            if (const auto a = alive.lock(); a && *a) checked(userInitiated, std::move(result));
        });
    });
}

void SimulatedUpdateFramework::checked(bool userInitiated, Expected<std::string, std::string> feed)
{
    if (!session_) return;
    if (!feed) {
        if (userInitiated) env_.windows->showError("Couldn’t check for updates. " + feed.error());
        endSession();
        return;
    }
    const auto items = Appcast::parse(*feed);
    (void)env_.settings->set(lastCheckKey, PlistValue::date(env_.clock->now()));
    if (!items) {
        if (userInitiated) env_.windows->showError("Couldn’t check for updates. " + items.error());
        endSession();
        return;
    }
    // A version the user skipped stays skipped for scheduled checks only.
    const std::string skipped = userInitiated ? "" : env_.settings->stringValue(skippedVersionKey).value_or("");
    const UpdateItem* best = Appcast::best(*items, currentVersion(), skipped);
    if (!best) {
        if (userInitiated) env_.windows->showUpToDate(currentDisplayVersion());
        else env_.windows->dismiss();
        endSession();
        return;
    }
    session_->found = *best;
    const UpdateUserState state{userInitiated};
    bool handle = true;
    if (!userInitiated) {
        handle = !userDriverDelegate_.supportsGentleScheduledUpdateReminders() ||
                 userDriverDelegate_.standardUserDriverShouldHandleShowingScheduledUpdate(*best, false);
    }
    session_->shownByFramework = handle;
    userDriverDelegate_.standardUserDriverWillHandleShowingUpdate(handle, *best, state);
    notify();
    if (handle) present(*best);
}

void SimulatedUpdateFramework::present(const UpdateItem& item)
{
    std::weak_ptr<bool> alive = alive_;
    env_.windows->showUpdateFound(item, currentDisplayVersion(), [this, alive, item](UpdateChoice choice) {
        if (const auto a = alive.lock(); a && *a) chose(item, choice);
    });
}

void SimulatedUpdateFramework::chose(const UpdateItem& item, UpdateChoice choice)
{
    if (!session_) return;
    switch (choice) {
    case UpdateChoice::remindLater:
        env_.windows->dismiss();
        endSession();
        return;
    case UpdateChoice::skipThisVersion:
        (void)env_.settings->setString(skippedVersionKey, item.version);
        env_.windows->dismiss();
        endSession();
        return;
    case UpdateChoice::install: break;
    }
    if (!isHTTPS(item.archiveURL)) {
        env_.windows->showError("The update’s download address must use https: " + item.archiveURL);
        endSession();
        return;
    }
    env_.windows->showDownloading(item);
    UpdateTransport* transport = env_.transport;
    auto post = env_.postToMain;
    std::weak_ptr<bool> alive = alive_;
    const uint64_t cap = item.archiveLength ? std::min(item.archiveLength, maxArchiveBytes) : maxArchiveBytes;
    env_.runInBackground([this, transport, post, alive, item, cap] {
        auto result = transport->fetch(item.archiveURL, cap);
        post([this, alive, item, result = std::move(result)]() mutable {
            if (const auto a = alive.lock(); a && *a) downloaded(item, std::move(result));
        });
    });
}

void SimulatedUpdateFramework::downloaded(const UpdateItem& item, Expected<std::string, std::string> archive)
{
    if (!session_) return;
    if (!archive) {
        env_.windows->showError("The update couldn’t be downloaded. " + archive.error());
        endSession();
        return;
    }
    const std::string key = infoString(env_.infoDictionary, UpdateFrameworkInfo::publicKeyKey).value_or("");
    const bool lengthMatches = item.archiveLength == 0 || archive->size() == item.archiveLength;
    if (!lengthMatches || !UpdateSignature::verify(key, item.edSignature, *archive)) {
        // Nothing is kept of an archive that does not verify.
        env_.windows->showError(improperlySigned);
        endSession();
        return;
    }
    const std::string folder = ZentrolPaths::join(env_.stagingDirectory, folderName(item.version));
    const std::string path = ZentrolPaths::join(folder, archiveName(item.archiveURL));
    if (auto made = AtomicFile::createDirectories(folder, 0700); !made) {
        env_.windows->showError("The update couldn’t be saved. " + made.error().message());
        endSession();
        return;
    }
    if (auto written = AtomicFile::write(path, *archive, 0600); !written) {
        env_.windows->showError("The update couldn’t be saved. " + written.error().message());
        endSession();
        return;
    }
    // What the next launch reads to verify the archive again and install it.
    if (auto manifest = StagedUpdate::writeManifest(folder, item, archiveName(item.archiveURL)); !manifest) {
        env_.windows->showError("The update couldn’t be saved. " + manifest.error());
        endSession();
        return;
    }
    if (const auto reason = env_.cannotInstallReason ? env_.cannotInstallReason() : std::nullopt)
        env_.windows->showDownloadedOnly(item, path, *reason);
    else
        env_.windows->showReadyToInstall(item, path);
    endSession();
}

void SimulatedUpdateFramework::endSession()
{
    if (!session_) return;
    session_.reset();
    userDriverDelegate_.standardUserDriverWillFinishUpdateSession();
    notify();
}

void SimulatedUpdateFramework::scheduleNextCheck()
{
    if (!automaticallyChecksForUpdates()) {
        ++scheduleGeneration_;
        return;
    }
    double wait = scheduledCheckInterval;
    if (const auto last = lastUpdateCheckDate()) {
        const double since = env_.clock->now() - *last;
        // A clock set back counts as due.
        wait = since < 0 ? 60 : std::max(60.0, scheduledCheckInterval - since);
    } else {
        wait = 60;  // the first check, a minute after launch
    }
    // Only the newest timer counts: switching the setting off and on again
    // must not stack checks.
    const int generation = ++scheduleGeneration_;
    std::weak_ptr<bool> alive = alive_;
    env_.schedule(wait, [this, alive, generation] {
        if (const auto a = alive.lock(); a && *a && generation == scheduleGeneration_) runScheduledCheck();
    });
}

}  // namespace zentrol
