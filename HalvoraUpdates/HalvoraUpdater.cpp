#include "halvora/HalvoraUpdater.h"

#include <QApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <systemd/sd-journal.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>

#include "core/common/Base64.h"
#include "halvora/HalvoraBundle.h"
#include "halvora/HalvoraUpdateWindows.h"
#include "platform/linux/CurlUpdateTransport.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "platform/sim/SimulatedUpdateFramework.h"
#include "platform/sim/StagedUpdate.h"

namespace zentrol {

namespace {

// The journal's subsystem and category of the two lines.
constexpr const char* logSubsystem = "com.halvora.updates";
constexpr const char* logCategory = "updater";

struct Configuration {
    UpdateFrameworkFactory factory;
    SettingsStore* settings = nullptr;
    std::function<bool()> showsAppIcon;
    HalvoraUpdater::LogSink sink;
};

Configuration& configuration()
{
    static Configuration c;
    return c;
}

QString trimmedString(const PlistValue::Dictionary& info, std::string_view key, bool* present)
{
    const auto it = info.find(std::string(key));
    *present = it != info.end() && it->second.asString();
    return *present ? QString::fromStdString(*it->second.asString()).trimmed() : QString();
}

// The simulated framework with what it needs here: curl for https, Qt's
// thread pool and main loop, the kit's windows.
class SimulatedController final : public UpdaterController {
public:
    SimulatedController(UpdaterDelegate& updater, UserDriverDelegate& driver)
        : transport_(LinuxToolRunner::shared()), windows_(HalvoraUpdateWindows::appName())
    {
        SimulatedUpdateFramework::Environment env;
        env.infoDictionary = HalvoraBundle::infoDictionary();
        env.settings = configuration().settings ? configuration().settings : &memory_;
        env.transport = &transport_;
        env.windows = &windows_;
        env.runInBackground = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
        env.postToMain = [](std::function<void()> work) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
        };
        env.schedule = [](double seconds, std::function<void()> work) {
            QTimer::singleShot(static_cast<int>(std::min(seconds, 2'000'000.0) * 1000), QCoreApplication::instance(),
                               std::move(work));
        };
        env.stagingDirectory = StagedUpdate::defaultDirectory();
        // A copy run from its build folder downloads and verifies, but says it installs nothing.
        env.cannotInstallReason = [] {
            return StagedUpdateInstaller::cannotReplaceReason(QCoreApplication::applicationFilePath().toStdString());
        };
        framework_ = std::make_unique<SimulatedUpdateFramework>(std::move(env), updater, driver);
    }

    Updater& updater() override { return framework_->updater(); }

private:
    InMemorySettingsStore memory_;
    CurlUpdateTransport transport_;
    HalvoraUpdateWindows windows_;
    std::unique_ptr<SimulatedUpdateFramework> framework_;
};

}  // namespace

// MARK: - Setup

UpdaterSetup UpdaterSetup::resolve(const std::optional<QUrl>& feedURL, const PlistValue::Dictionary& info)
{
    const QString feedKey = QString::fromLatin1(UpdateFrameworkInfo::feedURLKey.data(),
                                                static_cast<qsizetype>(UpdateFrameworkInfo::feedURLKey.size()));
    const QString keyKey = QString::fromLatin1(UpdateFrameworkInfo::publicKeyKey.data(),
                                               static_cast<qsizetype>(UpdateFrameworkInfo::publicKeyKey.size()));
    QUrl candidate;
    if (feedURL) {
        candidate = *feedURL;
    } else {
        bool present = false;
        const QString text = trimmedString(info, UpdateFrameworkInfo::feedURLKey, &present);
        const QUrl parsed(text, QUrl::StrictMode);
        if (!present || text.isEmpty() || !parsed.isValid())
            return disabled(QStringLiteral("No ") + feedKey +
                            QStringLiteral(" in Info.plist and no feed URL passed to start(feedURL:)."));
        candidate = parsed;
    }
    if (candidate.scheme().toLower() != QLatin1String("https") || candidate.host().isEmpty())
        return disabled(QStringLiteral("Feed URL must be https: ") + candidate.toString(QUrl::FullyEncoded));

    const auto it = info.find(std::string(UpdateFrameworkInfo::publicKeyKey));
    if (it == info.end() || !it->second.asString())
        return disabled(QStringLiteral("No ") + keyKey + QStringLiteral(" in Info.plist."));
    const std::string key = QString::fromStdString(*it->second.asString()).trimmed().toStdString();
    const auto decoded = Base64::decoded(key);
    if (!decoded || decoded->size() != 32)
        return disabled(keyKey + QStringLiteral(" is a placeholder or not a base64 ed25519 public key."));
    return ready(candidate);
}

QUrl HalvoraUpdateFeed::baseURL()
{
    static const QUrl url(QStringLiteral("https://halvora.com/updates/"));
    return url;
}

std::optional<QUrl> HalvoraUpdateFeed::appcastURL(const QString& slug, const QUrl& base)
{
    if (slug.isEmpty() || slug.front() == QLatin1Char('-')) return std::nullopt;
    for (const QChar c : slug) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
        if (!allowed) return std::nullopt;
    }
    QString path = base.path();
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    QUrl url = base;
    url.setPath(path + slug + QStringLiteral("/appcast.xml"));
    return url;
}

// MARK: - Reminders

bool GentleReminderDelegate::standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem&,
                                                                                  bool immediateFocus)
{
    return HalvoraUpdater::showsAppIcon() || immediateFocus;
}

void GentleReminderDelegate::standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate,
                                                                       const UpdateItem& item, const UpdateUserState&)
{
    if (handleShowingUpdate || !owner_) return;
    owner_->setPendingUpdateVersion(QString::fromStdString(item.displayVersion));
}

void GentleReminderDelegate::standardUserDriverDidReceiveUserAttention(const UpdateItem&)
{
    if (owner_) owner_->setPendingUpdateVersion(std::nullopt);
}

void GentleReminderDelegate::standardUserDriverWillFinishUpdateSession()
{
    if (owner_) owner_->setPendingUpdateVersion(std::nullopt);
}

// MARK: - Updater

HalvoraUpdater::HalvoraUpdater(QObject* parent) : QObject(parent) {}

HalvoraUpdater::~HalvoraUpdater()
{
    if (controller_ && observer_) controller_->updater().removeObserver(observer_);
}

HalvoraUpdater& HalvoraUpdater::shared()
{
    static auto* updater = new HalvoraUpdater;
    return *updater;
}

HalvoraUpdater& HalvoraUpdater::start(const std::optional<QUrl>& feedURL)
{
    HalvoraUpdater& updater = shared();
    updater.start(feedURL, HalvoraBundle::infoDictionary());
    return updater;
}

void HalvoraUpdater::setFrameworkFactory(UpdateFrameworkFactory factory) { configuration().factory = std::move(factory); }
void HalvoraUpdater::useSettings(SettingsStore* settings) { configuration().settings = settings; }
void HalvoraUpdater::setShowsAppIcon(std::function<bool()> showsAppIcon)
{
    configuration().showsAppIcon = std::move(showsAppIcon);
}
bool HalvoraUpdater::showsAppIcon() { return configuration().showsAppIcon ? configuration().showsAppIcon() : true; }
void HalvoraUpdater::setLogSink(LogSink sink) { configuration().sink = std::move(sink); }

void HalvoraUpdater::log(LogLevel level, const std::string& line)
{
    if (configuration().sink) {
        configuration().sink(level, line);
        return;
    }
    const int priority = level == LogLevel::error ? LOG_ERR : LOG_NOTICE;
    // The journal drops messages silently when it is not running: look for
    // its socket first, and write to stderr without one.
    const bool journal = ::access("/run/systemd/journal/socket", W_OK) == 0;
    const int sent = !journal ? -1 : sd_journal_send("MESSAGE=%s", line.c_str(), "PRIORITY=%i", priority, "SYSLOG_IDENTIFIER=%s",
                                     qPrintable(QCoreApplication::applicationName()), "HALVORA_SUBSYSTEM=%s",
                                     logSubsystem, "HALVORA_CATEGORY=%s", logCategory, nullptr);
    if (sent < 0) std::fprintf(stderr, "%s[%s]: %s\n", logSubsystem, logCategory, line.c_str());
}

void HalvoraUpdater::start(const std::optional<QUrl>& feedURL, const PlistValue::Dictionary& infoDictionary)
{
    if (controller_) return;
    const UpdaterSetup setup = UpdaterSetup::resolve(feedURL, infoDictionary);
    if (!setup.isReady) {
        disabledReason_ = setup.reason;
        log(LogLevel::standard, "Auto-updates disabled: " + setup.reason.toStdString());
        emit changed();
        return;
    }
    feedDelegate_ = std::make_unique<FeedURLDelegate>(setup.feedURL.toString(QUrl::FullyEncoded).toStdString());
    reminderDelegate_ = std::make_unique<GentleReminderDelegate>(this);
    const UpdateFrameworkFactory& factory = configuration().factory;
    controller_ = factory ? factory(*feedDelegate_, *reminderDelegate_)
                          : std::make_unique<SimulatedController>(*feedDelegate_, *reminderDelegate_);
    const auto started = controller_->updater().start();
    if (!started) {
        std::string reason(UpdateFrameworkInfo::name);
        reason.append(" failed to start: ").append(started.error().localizedDescription);
        disabledReason_ = QString::fromStdString(reason);
        log(LogLevel::error, reason);
        emit changed();
        return;
    }
    isRunning_ = true;
    disabledReason_.reset();
    emit changed();
    // The framework's flags arrive through the main loop, as observed values do.
    observer_ = controller_->updater().addObserver([this] {
        QMetaObject::invokeMethod(this, [this] { mirror(); }, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(this, [this] { mirror(); }, Qt::QueuedConnection);
}

void HalvoraUpdater::mirror()
{
    if (!controller_) return;
    const Updater& u = controller_->updater();
    const bool canCheck = u.canCheckForUpdates();
    std::optional<QDateTime> last;
    if (const auto date = u.lastUpdateCheckDate())
        last = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date->timeIntervalSince1970() * 1000));
    if (canCheck == canCheckForUpdates_ && last == lastUpdateCheckDate_) return;
    canCheckForUpdates_ = canCheck;
    lastUpdateCheckDate_ = last;
    emit changed();
}

bool HalvoraUpdater::automaticallyChecksForUpdates() const
{
    return controller_ ? controller_->updater().automaticallyChecksForUpdates() : false;
}

void HalvoraUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    if (!controller_) return;
    if (on == controller_->updater().automaticallyChecksForUpdates()) return;
    controller_->updater().setAutomaticallyChecksForUpdates(on);
    emit changed();
}

std::optional<QString> HalvoraUpdater::pendingUpdateTitle() const
{
    if (!pendingUpdateVersion_) return std::nullopt;
    return updateAvailableTitle(*pendingUpdateVersion_);
}

QString HalvoraUpdater::updateAvailableTitle(const QString& version)
{
    const QString trimmed = version.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Update Available…");
    return QStringLiteral("Update Available (") + trimmed + QStringLiteral(")…");
}

void HalvoraUpdater::checkForUpdates()
{
    if (!controller_) return;
    if (!controller_->updater().canCheckForUpdates() && !pendingUpdateVersion_) return;
    // A tray-only app may have nothing in front: bring it forward first.
    if (QWidget* window = QApplication::activeWindow()) window->raise();
    controller_->updater().checkForUpdates();
}

void HalvoraUpdater::setPendingUpdateVersion(std::optional<QString> version)
{
    if (version == pendingUpdateVersion_) return;
    pendingUpdateVersion_ = std::move(version);
    emit changed();
}

}  // namespace zentrol
