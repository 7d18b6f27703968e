#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/common/Clock.h"
#include "core/system/FanCurve.h"
#include "core/system/FanMode.h"
#include "core/system/FanWriteThrottle.h"
#include "core/system/HelperFanStatus.h"
#include "core/system/SensorSnapshot.h"

namespace zentrol {

class HelperConnection;
class SettingsStore;

// The app's one model of the fans: automatic, manual, max or curve. While a
// forced mode runs, a 3-second tick reads the sensors off the GUI thread,
// plans targets, drops those that barely moved, and sends the rest to the
// helper under a 30-second lease. Sleep, wake, quit and a lost helper give
// the fans back. GUI thread only.
class FanController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* curveKey = "zentrol.fans.curve.v1";
    static constexpr const char* maxDurationKey = "zentrol.fans.maxDuration";
    static constexpr double tickSeconds = 3;
    static constexpr double leaseSeconds = 30;
    static constexpr double wakeDelaySeconds = 5;

    struct Dependencies {
        SettingsStore& settings;
        HelperConnection& helper;
        const Clock& clock;
        // Reads the sensors; `done` may run on any thread.
        std::function<void(std::function<void(SensorSnapshot)> done)> readSensors;
        // Whether the helper is enabled (its registration says so).
        std::function<bool()> helperEnabled;
    };

    explicit FanController(Dependencies dependencies, QObject* parent = nullptr);
    // This machine's sensors (hwmon under `sysRoot`), read on the ".fans"
    // queue with a reader made there.
    static std::function<void(std::function<void(SensorSnapshot)>)> machineSensors(std::string sysRoot = "/sys");
    ~FanController() override;

    // Hooks the helper's interruption and the sleep and quit signals; once.
    void start();

    const FanMode& mode() const { return mode_; }
    const std::map<int64_t, double>& applied() const { return applied_; }
    const std::optional<std::string>& message() const { return message_; }
    bool overheating() const { return overheating_; }
    std::optional<double> controlCelsius() const { return controlCelsius_; }
    const FanCurve& curve() const { return curve_; }
    const std::map<int64_t, double>& manualRPM() const { return manualRPM_; }
    FanMaxDuration maxDuration() const { return maxDuration_; }
    bool isControlling() const { return controlling_; }
    bool isTicking() const { return timer_.isActive(); }

    void setMode(const FanMode& mode);
    void select(FanModeKind kind, const std::vector<FanReading>& fans);
    void setManualRPM(double rpm, int64_t fan);
    void setCurve(const FanCurve& curve);
    void setMaxDuration(FanMaxDuration duration);
    void release(FanReleaseReason reason);

    // The steps the timer and the system's notifications drive.
    void tick();
    void apply(const SensorSnapshot& snapshot, Date readAt);
    void handleReply(int64_t fan, std::optional<HelperFanStatus> status, double appliedRPM);
    void helperInterrupted();
    void willSleep();
    void didWake();
    void willTerminate();

    // The seed of a manual speed: the reading to the nearest 100 rpm within
    // the fan's limits.
    static double seededRPM(const FanReading& reading);
    static std::optional<std::string> statusMessage(HelperFanStatus status);

signals:
    void changed();

private:
    void startTimer();
    template <class T>
    void assign(T& field, T value)
    {
        if (field == value) return;
        field = std::move(value);
        emit changed();
    }

    Dependencies deps_;
    FanMode mode_ = FanMode::automatic();
    std::map<int64_t, double> applied_;
    std::optional<std::string> message_;
    bool overheating_ = false;
    std::optional<double> controlCelsius_;
    FanCurve curve_;
    std::map<int64_t, double> manualRPM_;
    FanMaxDuration maxDuration_ = FanMaxDuration::fifteen;

    QTimer timer_;
    FanWriteThrottle throttle_;
    bool asleep_ = false;
    bool started_ = false;
    bool readInFlight_ = false;
    bool controlling_ = false;
    // Replies hop to the GUI thread only while this object lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zentrol
