#pragma once

#include <sys/types.h>

#include <optional>

#include "platform/linux/LinuxProcessReader.h"

namespace zentrol::test {

// A parent (a fork of this test) and its child, `sleep 60`, asleep once
// `ready()`; the parent exits when told, left for this test to reap (a
// zombie until then), and the child is given to whoever the kernel chooses:
// this test with `adoptedHere` (it is a subreaper until the value goes, by
// prctl PR_SET_CHILD_SUBREAPER). Both are ended and reaped, where they are
// this test's, when the value goes.
class SleeperWithParent {
public:
    explicit SleeperWithParent(bool adoptedHere = false);
    ~SleeperWithParent();
    SleeperWithParent(const SleeperWithParent&) = delete;
    SleeperWithParent& operator=(const SleeperWithParent&) = delete;

    pid_t parent() const { return parent_; }
    pid_t child() const { return child_; }
    // Waits up to 20 s for the child to run `sleep` and sleep.
    bool ready() const;
    void endParent();
    // Ends the parent and reaps it.
    bool reapParent();
    // A pass of `reader` that reads both: the child's reading, where it
    // shows the parent it was given.
    std::optional<ProcessReading> pass(LinuxProcessReader& reader, bool parentFirst = true) const;

private:
    pid_t parent_ = -1;
    pid_t child_ = -1;
    int gate_ = -1;
    bool parentReaped_ = false;
    bool subreaper_ = false;
};

}  // namespace zentrol::test
