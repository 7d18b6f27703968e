#include "Zentrol/HelperClient/FanController.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cmath>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/HelperClient/HelperConnection.h"
#include "core/common/ZentrolPaths.h"
#include "core/system/FanLimits.h"
#include "core/system/FanPlanner.h"
#include "services/SensorReader.h"
#include "services/SerialQueue.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

// System sleep as logind announces it.
class SleepSignal : public QObject {
    Q_OBJECT
public:
    explicit SleepSignal(FanController* controller) : QObject(controller), controller_(controller)
    {
        QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"),
                                             QStringLiteral("/org/freedesktop/login1"),
                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                             QStringLiteral("PrepareForSleep"), this, SLOT(prepare(bool)));
    }

public slots:
    void prepare(bool sleeping)
    {
        if (sleeping) controller_->willSleep();
        else controller_->didWake();
    }

private:
    FanController* controller_;
};

}  // namespace

FanController::FanController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps_(std::move(dependencies)), curve_(FanCurve::balanced())
{
    if (const auto stored = deps_.settings.dataValue(curveKey))
        if (auto curve = FanCurve::fromStoredJSON(*stored)) curve_ = std::move(*curve);
    maxDuration_ = fanMaxDurationFromRaw(deps_.settings.integerValue(maxDurationKey)).value_or(FanMaxDuration::fifteen);
    if (maxDuration_ != FanMaxDuration::thirty && maxDuration_ != FanMaxDuration::sixty)
        maxDuration_ = FanMaxDuration::fifteen;
    timer_.setInterval(static_cast<int>(tickSeconds * 1000));
    timer_.setTimerType(Qt::CoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &FanController::tick);
}

std::function<void(std::function<void(SensorSnapshot)>)> FanController::machineSensors(std::string sysRoot)
{
    // The temperatures and fans of the hwmon chips, read by a sensor reader
    // of the controller's own on its ".fans" queue (made there, kept there).
    // The queue goes first and runs what is queued while the reader lives.
    struct Source {
        explicit Source(std::string root) : sysRoot(std::move(root)) {}
        std::string sysRoot;
        std::unique_ptr<SensorReader> reader;
        SerialQueue queue{std::string(ZentrolPaths::appBundleID) + ".fans"};
    };
    auto source = std::make_shared<Source>(std::move(sysRoot));
    return [source](std::function<void(SensorSnapshot)> done) {
        source->queue.async([s = source.get(), done = std::move(done)] {
            if (!s->reader) s->reader = SensorReader::forLinux(s->sysRoot);
            done(s->reader->read());
        });
    };
}

FanController::~FanController()
{
    if (started_) deps_.helper.setOnInterrupted({});
}

void FanController::start()
{
    if (started_) return;
    started_ = true;
    deps_.helper.setOnInterrupted(
        [this, alive = std::weak_ptr<bool>(alive_)] { onGuiThread(alive, [this] { helperInterrupted(); }); });
    new SleepSignal(this);
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &FanController::willTerminate);
}

double FanController::seededRPM(const FanReading& reading)
{
    const auto limits = FanLimits::from(reading);
    if (!limits) return reading.rpm;
    const double rounded = std::round(reading.rpm / 100) * 100;
    if (!std::isfinite(rounded)) return limits->minRPM;
    return limits->clamp(rounded);
}

std::optional<std::string> FanController::statusMessage(HelperFanStatus status)
{
    switch (status) {
    case HelperFanStatus::ok: return std::nullopt;
    case HelperFanStatus::badFan: return "That fan isn\u2019t there.";
    case HelperFanStatus::noLimits: return "Fan limits unavailable.";
    case HelperFanStatus::unsupported: return "This Mac doesn\u2019t allow fan control.";
    case HelperFanStatus::writeFailed: return "The fan didn\u2019t accept the change.";
    case HelperFanStatus::badValue: return "Invalid speed.";
    }
    return std::nullopt;
}

void FanController::setMode(const FanMode& mode)
{
    if (mode.kind() == FanModeKind::automatic) return release(FanReleaseReason::userChoice);
    if (!deps_.helperEnabled || !deps_.helperEnabled()) return;
    assign(mode_, mode);
    assign(message_, std::optional<std::string>());
    throttle_.reset();
    startTimer();
    tick();
}

void FanController::select(FanModeKind kind, const std::vector<FanReading>& fans)
{
    switch (kind) {
    case FanModeKind::automatic: return setMode(FanMode::automatic());
    case FanModeKind::manual: {
        auto seeded = manualRPM_;
        for (const FanReading& fan : fans)
            if (!seeded.contains(fan.index) && FanLimits::from(fan)) seeded[fan.index] = seededRPM(fan);
        assign(manualRPM_, seeded);
        return setMode(FanMode::manual(manualRPM_));
    }
    case FanModeKind::max:
        return setMode(FanMode::max(deps_.clock.now().addingTimeInterval(seconds(maxDuration_))));
    case FanModeKind::curve: return setMode(FanMode::curve(curve_));
    }
}

void FanController::setManualRPM(double rpm, int64_t fan)
{
    auto next = manualRPM_;
    next[fan] = rpm;
    assign(manualRPM_, next);
    if (mode_.kind() == FanModeKind::manual) setMode(FanMode::manual(manualRPM_));
}

void FanController::setCurve(const FanCurve& curve)
{
    assign(curve_, curve);
    (void)deps_.settings.setData(curveKey, curve_.toJSON());
    if (mode_.kind() == FanModeKind::curve) setMode(FanMode::curve(curve_));
}

void FanController::setMaxDuration(FanMaxDuration duration)
{
    assign(maxDuration_, duration);
    (void)deps_.settings.setInteger(maxDurationKey, minutes(duration));
    if (mode_.kind() == FanModeKind::max) setMode(FanMode::max(deps_.clock.now().addingTimeInterval(seconds(duration))));
}

void FanController::startTimer()
{
    if (!timer_.isActive()) timer_.start();
}

void FanController::tick()
{
    if (asleep_ || mode_.kind() == FanModeKind::automatic || readInFlight_) return;
    readInFlight_ = true;
    // The clock outlives the controller; the controller may be gone by now.
    deps_.readSensors([this, &clock = deps_.clock, alive = std::weak_ptr<bool>(alive_)](SensorSnapshot snapshot) {
        const Date readAt = clock.now();
        onGuiThread(alive, [this, snapshot = std::move(snapshot), readAt] {
            readInFlight_ = false;
            apply(snapshot, readAt);
        });
    });
}

void FanController::apply(const SensorSnapshot& snapshot, Date readAt)
{
    if (mode_.kind() == FanModeKind::automatic || asleep_) return;
    const std::optional<double> celsius = FanPlanner::controlCelsius(snapshot);
    assign(controlCelsius_, celsius);
    const FanPlan plan = FanPlanner::plan(mode_, snapshot.fans, celsius,
                                          celsius ? std::optional<Date>(readAt) : std::nullopt, deps_.clock.now());
    if (const auto* automatic = plan.asAutomatic()) return release(automatic->reason);
    const auto* targets = plan.asTargets();
    if (!targets) return;
    assign(overheating_, targets->overheat);
    const Date now = deps_.clock.now();
    // std::map keeps the fans in index order.
    for (const auto& [fan, rpm] : targets->rpm) {
        if (!throttle_.shouldWrite(fan, rpm, now)) continue;
        throttle_.record(fan, rpm, now);
        controlling_ = true;
        const bool sent = deps_.helper.setFan(
            fan, rpm, leaseSeconds,
            [this, fan, alive = std::weak_ptr<bool>(alive_)](std::optional<HelperFanStatus> status, double applied) {
                onGuiThread(alive, [this, fan, status, applied] { handleReply(fan, status, applied); });
            });
        if (!sent) onGuiThread(std::weak_ptr<bool>(alive_), [this, fan] { handleReply(fan, std::nullopt, 0); });
    }
}

void FanController::handleReply(int64_t fan, std::optional<HelperFanStatus> status, double appliedRPM)
{
    if (mode_.kind() == FanModeKind::automatic) return;
    if (!status) return release(FanReleaseReason::helperUnavailable);
    if (*status == HelperFanStatus::ok) {
        auto next = applied_;
        next[fan] = appliedRPM;
        assign(applied_, next);
        return;
    }
    release(FanReleaseReason::userChoice);
    assign(message_, statusMessage(*status));
}

void FanController::release(FanReleaseReason reason)
{
    timer_.stop();
    const bool wasControlling = controlling_;
    controlling_ = false;
    assign(mode_, FanMode::automatic());
    assign(applied_, std::map<int64_t, double>());
    assign(overheating_, false);
    throttle_.reset();
    const auto sentence = zentrol::message(reason);
    assign(message_, sentence ? std::optional<std::string>(std::string(*sentence)) : std::nullopt);
    if (wasControlling) (void)deps_.helper.restoreAutomatic(-1);
}

void FanController::helperInterrupted()
{
    const bool wasControlling = controlling_;
    if (mode_.kind() != FanModeKind::automatic) {
        release(FanReleaseReason::helperUnavailable);
        if (!wasControlling) (void)deps_.helper.restoreAutomatic(-1);
    } else if (wasControlling) {
        release(FanReleaseReason::helperUnavailable);
    }
}

void FanController::willSleep()
{
    if (mode_.kind() == FanModeKind::automatic) return;
    asleep_ = true;
    timer_.stop();
    if (controlling_) (void)deps_.helper.restoreAutomatic(-1);
    controlling_ = false;
    assign(applied_, std::map<int64_t, double>());
    throttle_.reset();
}

void FanController::didWake()
{
    if (!asleep_) return;
    asleep_ = false;
    if (mode_.kind() == FanModeKind::automatic) return;
    QTimer::singleShot(static_cast<int>(wakeDelaySeconds * 1000), this, [this] {
        if (mode_.kind() == FanModeKind::automatic || asleep_) return;
        startTimer();
        tick();
    });
}

void FanController::willTerminate()
{
    if (controlling_) deps_.helper.restoreAllFans(1.0);
}

}  // namespace zentrol

#include "FanController.moc"
