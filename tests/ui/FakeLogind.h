#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestSupport.h"

namespace zentrol::test {

// org.freedesktop.login1 on a bus of the test's own, answering
// ListInhibitors with the table the test sets.
class FakeLogind {
public:
    struct Entry {
        std::string what, who, why, mode;
        uint32_t uid, pid;
    };

    explicit FakeLogind(std::vector<Entry> entries) : entries_(std::move(entries))
    {
        daemon_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address()});
        ready_ = waitFor(*daemon_, [&] { return takesConnections(path_); });
        if (!ready_) return;
        thread_ = std::thread([this] { serve(); });
        while (!serving_ && !failed_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~FakeLogind()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    bool ok() const { return ready_ && serving_; }
    std::string address() const { return "unix:path=" + path_; }

private:
    static int list(sd_bus_message* call, void* self, sd_bus_error*)
    {
        auto* fake = static_cast<FakeLogind*>(self);
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(call, &reply);
        sd_bus_message_open_container(reply, SD_BUS_TYPE_ARRAY, "(ssssuu)");
        for (const Entry& e : fake->entries_)
            sd_bus_message_append(reply, "(ssssuu)", e.what.c_str(), e.who.c_str(), e.why.c_str(), e.mode.c_str(), e.uid, e.pid);
        sd_bus_message_close_container(reply);
        const int r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r;
    }

    void serve()
    {
        sd_bus* bus = nullptr;
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("ListInhibitors", "", "a(ssssuu)", &FakeLogind::list, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address().c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
            sd_bus_start(bus) < 0 ||
            sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", vtable,
                                     this) < 0 ||
            sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
            failed_ = true;
            sd_bus_unref(bus);
            return;
        }
        serving_ = true;
        while (!stop_) {
            if (sd_bus_process(bus, nullptr) > 0) continue;
            sd_bus_wait(bus, 50'000);
        }
        sd_bus_flush_close_unref(bus);
    }

    TempDir dir_;
    std::string path_ = dir_.file("bus");
    std::vector<Entry> entries_;
    std::unique_ptr<ChildProcess> daemon_;
    std::thread thread_;
    std::atomic<bool> ready_{false}, serving_{false}, failed_{false}, stop_{false};
};

}  // namespace zentrol::test
