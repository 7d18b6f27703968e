#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/common/Date.h"
#include "core/process/AppGrouping.h"
#include "core/process/ProcessRow.h"
#include "core/system/AssertionStartTracker.h"
#include "core/system/AssertionSummary.h"

namespace zentrol {

class ProcessMonitor;
class SerialQueue;

// Who keeps the machine awake: the sleep-preventing assertions (logind's
// inhibitors here), read in the background at once and every 3 s while at
// least one view asks for fresh data, and grouped into holders per app.
// GUI thread only; only the read itself runs elsewhere.
class PowerAssertionStore : public QObject {
    Q_OBJECT
public:
    static constexpr int pollMilliseconds = 3000;
    using Reader = std::function<std::vector<PowerAssertion>()>;
    using StartTimeLookup = AssertionStartTracker::StartTimeLookup;

    // What the owner lookup reads of the live monitor.
    struct ProcessFacts {
        const std::unordered_map<int32_t, ProcessRow>& rows;
        uint32_t currentUID = 0;
        const std::unordered_map<int32_t, std::string>& appNames;
        const AppGroupingResult& grouping;
    };

    // Executable-path prefixes of the system's own programs.
    static const std::vector<std::string>& systemPathPrefixes();

    // The one store of the app, reading logind.
    static PowerAssertionStore& shared();
    // A store over any reader; `now` and `processStart` default to the wall
    // clock and /proc.
    explicit PowerAssertionStore(Reader reader, std::function<Date()> now = {}, StartTimeLookup processStart = {},
                                 QObject* parent = nullptr);
    ~PowerAssertionStore() override;

    const std::vector<PowerAssertion>& assertions() const { return assertions_; }
    std::optional<Date> lastRead() const { return lastRead_; }
    int64_t demand() const { return demand_; }
    bool isPolling() const { return polling_; }

    void beginDemand();
    void endDemand();

    // One blocking read of logind's inhibitors; empty on any failure.
    static std::vector<PowerAssertion> readAssertions();

    std::vector<AwakeHolder> holders(const ProcessMonitor& monitor) const;
    static std::vector<AwakeHolder> holders(const std::vector<PowerAssertion>& assertions, const ProcessFacts& facts);
    // The app (or system) an asserting pid belongs to: the app group that
    // holds the process, under the group's main process; nothing when the
    // process is not among the rows.
    static std::optional<AssertionSummary::Owner> owner(int32_t pid, const ProcessFacts& facts);
    // The one process Quit may ask to quit for a holder: the main process of
    // the single app group all its asserting pids belong to, or its single
    // ungrouped pid. Nothing when they span several apps or processes.
    static std::optional<int32_t> quitTarget(const AwakeHolder& holder, const ProcessFacts& facts);
    std::optional<int32_t> quitTarget(const AwakeHolder& holder, const ProcessMonitor& monitor) const;
    // The strongest effect among the assertions of one process.
    std::optional<PowerAssertionEffect> effect(int32_t pid) const;

    // Applies one read's result as the poll does (tests drive it directly).
    void apply(std::vector<PowerAssertion> assertions);

signals:
    void assertionsChanged();
    void lastReadChanged();

private:
    void poll();

    Reader reader_;
    std::function<Date()> now_;
    StartTimeLookup processStart_;
    AssertionStartTracker starts_;
    std::vector<PowerAssertion> assertions_;
    std::optional<Date> lastRead_;
    int64_t demand_ = 0;
    bool polling_ = false;
    bool reading_ = false;
    uint64_t generation_ = 0;  // a read started before the demand ended is dropped
    QTimer timer_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace zentrol
