#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/common/Clock.h"
#include "core/common/Expected.h"
#include "services/InterfaceSnapshotReader.h"

namespace zentrol {

// How this machine is connected: interfaces, default route, DNS, proxy,
// VPNs and Wi-Fi, read every 10 s while the Interfaces tab is on screen; the
// gateway ping and the public-address lookup run only when asked. GUI thread
// only; every reading runs on the thread pool.
class InterfaceInfoStore : public QObject {
    Q_OBJECT
public:
    // Each blocks; called off the GUI thread.
    struct Backend {
        std::function<InterfaceSnapshot(Date)> capture;
        // None when the tool did not start.
        std::function<std::optional<std::optional<PingResult>>(const std::string& gateway)> ping;
        std::function<Expected<std::string, std::string>()> lookUpPublicAddress;
        std::string publicAddressHost;  // named in the view's caption
    };

    static constexpr int periodSeconds = 10;

    explicit InterfaceInfoStore(Backend backend, const Clock& clock = SystemClock::shared(), QObject* parent = nullptr);
    static InterfaceInfoStore& shared();
    // This machine's wireless interfaces, read once on first use and kept
    // for the life of the process.
    static const std::set<std::string, std::less<>>& wifiInterfaceNames();

    const InterfaceSnapshot& snapshot() const { return snapshot_; }
    const std::optional<PingResult>& pingResult() const { return ping_; }
    bool isPinging() const { return isPinging_; }
    const std::optional<std::string>& publicIP() const { return publicIP_; }
    const std::optional<std::string>& publicIPError() const { return publicIPError_; }
    bool isLookingUpPublicIP() const { return isLookingUpPublicIP_; }
    const std::string& publicAddressHost() const { return backend_.publicAddressHost; }

    // A reading now, then one 10 s after each reading ends. A reading in
    // flight when the loop stops is still shown; none follows it.
    void start();
    void stop();
    bool isRunning() const { return running_; }

    // Three pings to the default gateway; nothing without a usable gateway
    // or while one runs.
    void ping();
    // One request to the echo service; nothing while one runs.
    void lookUpPublicIP();

signals:
    void changed();
    void readingApplied();

private:
    void read();

    Backend backend_;
    const Clock& clock_;
    InterfaceSnapshot snapshot_;
    std::optional<PingResult> ping_;
    bool isPinging_ = false;
    std::optional<std::string> publicIP_;
    std::optional<std::string> publicIPError_;
    bool isLookingUpPublicIP_ = false;

    bool running_ = false;
    uint64_t loopGeneration_ = 0;
    // Readings are numbered; one that ends after a later one was shown is dropped.
    uint64_t readingsStarted_ = 0;
    uint64_t newestApplied_ = 0;
    QTimer timer_;
};

}  // namespace zentrol
