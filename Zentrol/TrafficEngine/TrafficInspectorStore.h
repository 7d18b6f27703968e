#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Zentrol/TrafficEngine/CertificateAuthority.h"
#include "Zentrol/TrafficEngine/ProxyServer.h"
#include "Zentrol/TrafficEngine/SystemProxyController.h"
#include "core/traffic/CaptureMode.h"
#include "core/traffic/DecryptionReadiness.h"
#include "core/traffic/FlowFilter.h"
#include "core/traffic/FlowStore.h"
#include "core/traffic/ProxyRuleSet.h"
#include "core/traffic/ThrottlePreset.h"
#include "platform/linux/ToolTable.h"
#include "zentrol/platform/SettingsStore.h"
#include "zentrol/platform/ToolRunner.h"

class QNetworkAccessManager;

namespace zentrol {

class SocketOwnerIndex;

// The one model behind every Traffic Inspector view. It lives on the GUI
// thread, owns the proxy server for the life of the app, and keeps the
// recorded flows, the flow list's filter and selection, the capture settings,
// the rule set with its "rules.json", the certificate authority's readiness
// and the flows held at breakpoints.
//
// Reading: every observed field has a getter and a change signal named after
// it; a signal fires only when the value changed (`flowsChanged` fires for
// every change of the flow store). Views never talk to the server or the
// authority: they read fields and call the operations below.
//
// Writing: views assign `rules` (the tools sheet: copy, edit, assign back —
// every assignment writes "rules.json" and reaches the running proxy),
// `throttle`, `mode`, `port`, `allowLAN` (take effect at the next start),
// `filter`, `selection`, `errorMessage` and `recoveryMessage`.
//
// Operations that wait for tools, the key store or the listener (start, stop,
// the certificate operations, client lookup, repeat) return at once and report
// through the fields; `phase` shows where capture stands.
class TrafficInspectorStore : public QObject {
    Q_OBJECT
public:
    enum class Phase { stopped, starting, running, stopping };

    static constexpr int64_t maxFlows = 5000;
    // Recorded bodies kept in all; beyond it the oldest flows lose theirs
    // (they keep their sizes and are marked truncated), so 5000 large
    // downloads can't take gigabytes. A body recorded as it arrives may sit
    // in a buffer up to twice its size, hence the margin below the app's
    // memory goal.
    static constexpr int64_t maxBodyBytes = 48 * 1024 * 1024;
    // Freed memory goes back to the system at most this often, after this
    // many flows.
    static constexpr auto trimInterval = std::chrono::seconds(2);
    static constexpr size_t trimAfterFlows = 1000;
    // A body from this size up is let go on the file thread; a smaller one
    // goes back to the proxy's thread with its flow, where up to 512 flows
    // wait to be freed, so what they can hold stays small.
    static constexpr size_t largeBodyBytes = 4096;
    static constexpr std::string_view rulesFileName = "rules.json";
    static constexpr std::string_view unreadableRulesSuffix = ".unreadable";
    static constexpr int lookupDelayMs = 150;
    // How long flows gather before the next batch while traffic flows.
    static constexpr int flowBatchMs = 10;
    static constexpr size_t keptBatchCapacity = 2048;  // flows whose room is kept between batches
    // Flows of one batch are matched by id within this many ids of its
    // first; others are only added.
    static constexpr size_t incomingWindow = 65536;
    // Client connections whose names are kept, at most.
    static constexpr size_t maxNamedClients = 4096;

    // What the store works with; the shared store uses this user's.
    struct Services {
        SettingsStore* settings = nullptr;
        CertificateAuthority* authority = nullptr;
        SystemProxyController* proxies = nullptr;
        // Who holds which socket, for naming the client of a connection;
        // none uses this machine's shared index.
        SocketOwnerIndex* socketOwners = nullptr;
        std::function<std::string()> hostName;  // the machine's name, for the authority
        // The name of the desktop application running as that process, if
        // it is one (GUI thread).
        std::function<std::optional<std::string>(int32_t pid)> applicationName;
    };

    explicit TrafficInspectorStore(Services services, QObject* parent = nullptr);
    ~TrafficInspectorStore() override;

    // The app's store, created on first use.
    static TrafficInspectorStore& shared();
    // Whether `shared()` has been created (the quit hook stops its server
    // only then).
    static TrafficInspectorStore* sharedIfCreated();
    // Runs `use` on the shared store: now when it exists, else as soon as it
    // is made (and on every shared store made after it), so what the app
    // ties to the store holds from launch, whoever makes it first.
    static void whenShared(std::function<void(TrafficInspectorStore&)> use);

    // MARK: Observed fields
    Phase phase() const { return phase_; }
    const FlowStore& flows() const { return store_; }
    DecryptionReadiness readiness() const { return readiness_; }
    // The sentence saying the certificate could not be read and where it was
    // kept; said until a new certificate is made (readinessChanged).
    const std::optional<std::string>& certificateDamage() const { return certificateDamage_; }
    // The sentence saying the public copy of the certificate was set aside
    // and written again, since it was last checked (readinessChanged).
    const std::optional<std::string>& publicCopyDamage() const { return publicCopyDamage_; }
    const std::optional<std::string>& appliedService() const { return appliedService_; }
    const std::map<int64_t, BreakpointPhase>& paused() const { return paused_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<std::string> message);
    const std::optional<std::string>& recoveryMessage() const { return recoveryMessage_; }
    void setRecoveryMessage(std::optional<std::string> message);
    const FlowFilter& filter() const { return filter_; }
    void setFilter(FlowFilter filter);
    std::optional<int64_t> selection() const { return selection_; }
    void setSelection(std::optional<int64_t> flowID);
    CaptureMode mode() const { return mode_; }
    void setMode(CaptureMode mode);  // writes "zentrol.inspector.mode"
    int64_t port() const { return port_; }
    void setPort(int64_t port);  // writes "zentrol.inspector.port"
    bool allowLAN() const { return allowLAN_; }
    void setAllowLAN(bool allowed);  // writes "zentrol.inspector.allowLAN"
    ThrottlePreset throttle() const { return throttle_; }
    void setThrottle(ThrottlePreset preset);  // reaches the proxy at once
    const ProxyRuleSet& rules() const { return rules_; }
    void setRules(ProxyRuleSet rules);  // writes "rules.json", reaches the proxy at once

    // Not observed.
    ProxyServer& server() { return *server_; }
    // The configuration a start hands the server.
    ProxyServer::Configuration configuration() const;
    std::string rulesFilePath() const;

    // MARK: Operations
    void start();  // only from `stopped`
    void stop();   // only from `starting` or `running`
    void togglePinned(int64_t flowID);
    void clearFlows();  // keeps pinned flows
    void resume(int64_t flowID, ProxyServer::BreakpointResolution resolution);
    // Each runs off the main thread and ends by refreshing the readiness;
    // `done` runs on this thread after that, whatever the outcome.
    void createCertificate(std::function<void()> done = {});
    void trustCertificate(std::function<void()> done = {});
    void removeCertificate(std::function<void()> done = {});  // stops capture and restores the proxies first
    void refreshReadiness();
    // Before the certificate is shown or handed out: its public copy holds
    // the certificate's own bytes, or is written again (see publicCopyDamage).
    void checkPublicCopy();
    void applyConfiguration();
    void saveRules();

    // Inputs from the server (delivered on the GUI thread).
    void ingest(ProxyFlow flow);
    void notePaused(int64_t flowID, BreakpointPhase phase);

    // MARK: Export, repeat and client lookup
    // Asks for a file in a save dialog, then writes the flows as HAR there.
    void exportHAR(const std::vector<ProxyFlow>& flows);
    // Writes the flows as HAR to `path`; false (and `errorMessage`) on failure.
    bool exportHAR(const std::vector<ProxyFlow>& flows, const std::string& path);
    // "Zentrol-2024-03-09-141502.har" for that local time.
    static std::string defaultHARFileName(const QDateTime& now = QDateTime::currentDateTime());
    static std::string exportTimestamp(const QDateTime& now = QDateTime::currentDateTime());
    // Sends the request again through the running proxy; the exchange shows
    // up as a new flow.
    void repeatRequest(const ProxyTarget& target, const HTTPRequestHead& request, const std::string& body);
    // `clientConnection` (when not 0) is named along with the flow, and its
    // later flows take that name without a lookup.
    void scheduleClientLookup(uint16_t clientPort, int64_t flowID, uint64_t clientConnection = 0);
    void resolvePendingClients(int64_t proxyPort);
    // Open connections whose client is named (their later flows need no lookup).
    size_t namedConnectionCount() const { return connectionNames_.size(); }

signals:
    void phaseChanged();
    void flowsChanged();
    void readinessChanged();
    void appliedServiceChanged();
    void pausedChanged();
    void errorMessageChanged();
    void recoveryMessageChanged();
    void filterChanged();
    void selectionChanged();
    void modeChanged();
    void portChanged();
    void allowLANChanged();
    void throttleChanged();
    void rulesChanged();
    // An upstream connection became ready: the host asked for and the address
    // reached (for the network section's naming of addresses).
    void upstreamResolved(const QString& host, const QStringList& addresses);
    // A batched client lookup finished (tests wait for it).
    void clientLookupFinished();

private:
    void setPhase(Phase phase);
    void setReadiness(DecryptionReadiness readiness);
    void setAppliedService(std::optional<std::string> service);
    void loadRules();
    void ingestOne(ProxyFlow&& flow);
    // Adds a reported flow to the batch (the lock held).
    void collect(ProxyFlow&& flow);
    void drainFlows();
    void accountBodies(int64_t flowID, int64_t bytes);
    // Drops the oldest stored bodies while they and the bodies still being
    // recorded are over the budget; `newest`, the flow just taken in, keeps
    // its own.
    void keepBodiesWithinBudget(std::optional<int64_t> newest);
    void releaseFreedMemory(size_t ingested);
    // Hands the flows the table let go back to the server's thread, their
    // large bodies to the file thread.
    void releaseRetiredFlows();
    // The naming thread: finds who is behind the connections accepted since
    // its last pass, until the store goes.
    void nameAcceptedClients();
    // The name shown for a client process (GUI thread).
    std::string clientAppName(int32_t pid, const std::string& processName,
                              std::map<int32_t, std::string>& namedThisTime) const;
    void listenerDone(uint64_t run, std::optional<std::error_code> error);
    void stopThen(std::function<void()> then);

    Services services_;
    std::unique_ptr<ProxyServer> server_;
    QNetworkAccessManager* network_ = nullptr;

    Phase phase_ = Phase::stopped;
    FlowStore store_{maxFlows};
    DecryptionReadiness readiness_ = DecryptionReadiness::noCertificate;
    std::optional<std::string> certificateDamage_;
    std::optional<std::string> publicCopyDamage_;
    std::optional<std::string> appliedService_;
    std::map<int64_t, BreakpointPhase> paused_;
    std::optional<std::string> errorMessage_;
    std::optional<std::string> recoveryMessage_;
    FlowFilter filter_;
    std::optional<int64_t> selection_;
    CaptureMode mode_ = CaptureMode::automatic;
    int64_t port_ = 9093;
    bool allowLAN_ = false;
    ThrottlePreset throttle_ = ThrottlePreset::off;
    ProxyRuleSet rules_;

    // Body bytes of the flows, oldest first, for the budget above.
    std::deque<int64_t> bodyOrder_;
    std::unordered_map<int64_t, int64_t> bodyBytes_;
    int64_t bodyTotal_ = 0;
    // Bodies the budget took from stored flows, let go of off this thread.
    std::vector<SharedBytes> droppedBodies_;
    // Flows taken in since the allocator last gave freed memory back.
    size_t flowsSinceTrim_ = 0;
    std::chrono::steady_clock::time_point lastTrim_{};

    // A start or stop supersedes every earlier one's late completions.
    uint64_t runGeneration_ = 0;
    // Flows waiting for their client's name, by client port, in the order
    // they were first reported (a flow reported again in a row is listed
    // once; one listed twice is named once all the same).
    struct PendingClient {
        std::vector<int64_t> flows;
        std::vector<uint64_t> connections;  // the proxy's numbers of the connections on that port
    };
    std::map<uint16_t, PendingClient> pidLookupPending_;
    bool pidLookupScheduled_ = false;
    // The named client connections, by port, each with its socket's inode.
    struct NamedClient {
        uint64_t inode = 0;
        int32_t pid = 0;
        std::string appName;
    };
    std::unordered_map<uint16_t, NamedClient> clientNames_;
    // The same by the proxy's number of each open connection: its later
    // flows are named as they come in. Connections waiting for a lookup are
    // in `awaitingName_` until it finishes or they close, so a closed one is
    // never named after it is forgotten.
    std::unordered_map<uint64_t, NamedClient> connectionNames_;
    std::unordered_set<uint64_t> awaitingName_;

    // Flows reported on the server's thread, handed over in batches.
    std::mutex incomingLock_;
    std::vector<ProxyFlow> incoming_;
    std::vector<uint64_t> closedConnections_;  // since the last batch
    // Clients named as their connections were accepted, since the last batch.
    struct AcceptedName {
        uint64_t connection = 0;
        uint16_t clientPort = 0;
        ProxyServer::ClientName name;
    };
    std::vector<AcceptedName> acceptedNames_;
    // The room of the batch before the last, emptied: it takes the place of
    // the list a drain takes, so the server's thread never grows one.
    std::vector<ProxyFlow> spareIncoming_;
    // Where each id's report stands in `incoming_`, by id from the first's.
    static constexpr uint32_t noSlot = UINT32_MAX;
    int64_t incomingBase_ = 0;
    std::vector<uint32_t> incomingSlots_;
    bool drainScheduled_ = false;
    // Flows of open connections taken in before their client was named.
    std::unordered_map<uint64_t, std::vector<int64_t>> unnamedFlows_;

    // Connections accepted and not yet looked at, for the naming thread.
    struct AcceptedClient {
        uint16_t clientPort = 0;
        uint16_t proxyPort = 0;
        ProxyServer::ClientNamed named;
    };
    std::mutex namingLock_;
    std::condition_variable namingWake_;
    std::vector<AcceptedClient> toName_;
    bool namingClosed_ = false;  // the store is going: nothing more is named
    // One thread of its own, made with the first connection: each pass
    // takes every connection accepted meanwhile, and it needs nothing (not a
    // descriptor) to take up a pass when the process has run out of them.
    std::thread namingThread_;
};

}  // namespace zentrol
