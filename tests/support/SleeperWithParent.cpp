#include "tests/support/SleeperWithParent.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/linux/ProcStat.h"

namespace zentrol::test {

SleeperWithParent::SleeperWithParent(bool adoptedHere)
{
    if (adoptedHere && ::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return;
    subreaper_ = adoptedHere;
    int gate[2], report[2];
    if (::pipe(gate) != 0 || ::pipe(report) != 0) return;
    parent_ = ::fork();
    if (parent_ == 0) {
        ::close(gate[1]);
        ::close(report[0]);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl("/bin/sh", "sh", "-c", "exec sleep 60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        [[maybe_unused]] auto w = ::write(report[1], &child, sizeof child);
        char c;
        [[maybe_unused]] auto r = ::read(gate[0], &c, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    ::close(report[1]);
    gate_ = gate[1];
    if (::read(report[0], &child_, sizeof child_) != static_cast<ssize_t>(sizeof child_)) child_ = -1;
    ::close(report[0]);
}

SleeperWithParent::~SleeperWithParent()
{
    endParent();
    if (child_ > 0) {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);  // when it was given to this test
    }
    if (parent_ > 0 && !parentReaped_) ::waitpid(parent_, nullptr, 0);
    if (subreaper_) ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

bool SleeperWithParent::ready() const
{
    for (int i = 0; i < 800 && child_ > 0; ++i) {
        const auto stat = ProcStat::read(child_);
        if (stat && stat->name == "sleep" && stat->state == 'S') return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

void SleeperWithParent::endParent()
{
    if (gate_ >= 0) ::close(gate_);
    gate_ = -1;
}

bool SleeperWithParent::reapParent()
{
    endParent();
    parentReaped_ = ::waitpid(parent_, nullptr, 0) == parent_;
    return parentReaped_;
}

std::optional<ProcessReading> SleeperWithParent::pass(LinuxProcessReader& reader, bool parentFirst) const
{
    reader.listAllPIDs();
    if (parentFirst) reader.read(parent_);
    auto reading = reader.read(child_);
    if (!parentFirst) reader.read(parent_);
    return reading;
}

}  // namespace zentrol::test
