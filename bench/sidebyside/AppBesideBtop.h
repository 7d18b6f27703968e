#pragma once

// The running app beside btop, both refreshing every second over the same
// processes, in one run: the app's CPU time against btop's in the same
// stretches, with its main window on Processes (at this machine's process
// count and with extra sleeping processes), with only its tray icon, and
// how much one new loopback connection a second from another program moves
// the app's CPU while its process list shows the per-process network
// columns.
#include <optional>
#include <string>
#include <vector>

namespace zentrol::bench {

struct AppBesideBtopOptions {
    std::string app;      // the Zentrol executable
    std::string scratch;  // a folder of the benchmark's own
    std::string display;  // the X display to start (":N"); the first free one when empty
    double seconds = 30;  // each measured stretch
    int rounds = 3;
    // The app's first minute is not its steady state: every row's trend
    // grows and new processes wear their badge for that long.
    double warmup = 70;
    int extra = 500;
    // The loopback case: many short stretches, so that the machine's own
    // ups and downs average out.
    double loopbackSeconds = 20;
    int loopbackRounds = 6;
};

// One case: the CPU milliseconds per second of each side, per round.
struct AppCase {
    std::string name;
    size_t processes = 0;
    std::vector<double> appMsPerSecond;
    std::vector<double> btopMsPerSecond;
    double goal = 0;  // the ratio stays under it
    // btop's refreshes per second as it drew them, per round: its CPU per
    // refresh is what the ratio rests on.
    std::vector<double> btopRefreshesPerSecond;

    double btopMsPerRefresh() const;  // the median of the rounds'

    std::vector<double> ratios() const;
    double ratio() const;  // the median of the rounds' ratios
};

// The app's CPU with and without another program's connections. Stretches
// without and with them take turns, starting and ending without; each
// stretch with them is set against the mean of the two around it, which
// cancels a slow drift of the machine's load. How far neighbouring stretches
// without differ is the noise: a change is told apart only when the noise
// is below the goal. The app's thread that reads the kernel's socket table
// (where new connections cost: the table, and finding each new socket's
// process) is measured alone too; its added CPU as a share of the whole
// app's is the change when the whole app's own ups and downs hide it.
struct LoopbackCase {
    size_t processes = 0;
    std::vector<double> withoutMsPerSecond;  // one more than the rounds
    std::vector<double> withMsPerSecond;
    std::vector<double> networkWithoutMsPerSecond;
    std::vector<double> networkWithMsPerSecond;
    double goal = 0.10;  // the change at most

    std::vector<double> changes() const;
    double change() const;  // the median of the rounds' changes of the whole app
    double noise() const;   // the median change between neighbouring stretches without
    bool valid() const { return !withMsPerSecond.empty() && noise() < goal; }
    // The socket-table thread's added CPU per round, as a share of the whole
    // app's CPU without connections, and its noise alike.
    std::vector<double> networkShares() const;
    double networkShare() const;
    double networkNoise() const;
    bool networkValid() const { return !withMsPerSecond.empty() && networkNoise() < goal; }
};

struct AppBesideBtopResult {
    int btopUpdateMs = 1000;
    std::string cores;  // the CPUs the run may use, and of how many
    double appIntervalSeconds = 1;
    std::vector<AppCase> cases;
    std::optional<LoopbackCase> loopback;
    double loopbackSeconds = 0;  // each stretch
    int loopbackRounds = 0;
    std::vector<std::string> problems;  // what could not be measured, and why
};

// The CPUs this process may run on, as a list ("0-3,8"), and how many the machine has.
std::string coresText();
// Pins this process, and what it starts later, to the CPUs of a list such
// as "4-7" or "2,5"; false when the list names none it may use.
bool pinToCores(const std::string& list);

AppBesideBtopResult measureAppBesideBtop(const AppBesideBtopOptions& options);
void printAppBesideBtop(const AppBesideBtopResult& result);

}  // namespace zentrol::bench
