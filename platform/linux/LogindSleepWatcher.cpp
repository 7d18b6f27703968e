#include "platform/linux/LogindSleepWatcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include <systemd/sd-bus.h>

namespace zentrol {

namespace {

constexpr const char* logind = "org.freedesktop.login1";
constexpr const char* managerPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";

}  // namespace

std::unique_ptr<LogindSleepWatcher> LogindSleepWatcher::connect(OnSleep onSleep, const std::optional<std::string>& address)
{
    sd_bus* bus = nullptr;
    if (address) {
        if (sd_bus_new(&bus) < 0) return nullptr;
        if (sd_bus_set_address(bus, address->c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0) {
            sd_bus_unref(bus);
            return nullptr;
        }
    } else if (sd_bus_open_system(&bus) < 0) {
        return nullptr;
    }
    std::unique_ptr<LogindSleepWatcher> watcher(new LogindSleepWatcher(bus, std::move(onSleep)));
    // Subscribed before the inhibitor is asked for, so no announcement can
    // slip between the two.
    if (sd_bus_match_signal(bus, &watcher->match_, logind, managerPath, managerInterface, "PrepareForSleep",
                            &LogindSleepWatcher::onPrepareForSleep, watcher.get()) < 0)
        return nullptr;
    watcher->takeInhibitor();
    return watcher;
}

LogindSleepWatcher::LogindSleepWatcher(sd_bus* bus, OnSleep onSleep) : bus_(bus), onSleep_(std::move(onSleep)) {}

LogindSleepWatcher::~LogindSleepWatcher()
{
    releaseInhibitor();
    sd_bus_slot_unref(inhibitCall_);
    sd_bus_slot_unref(match_);
    sd_bus_flush_close_unref(bus_);
}

int LogindSleepWatcher::fd() const { return sd_bus_get_fd(bus_); }

int LogindSleepWatcher::events() const
{
    const int e = sd_bus_get_events(bus_);
    return e < 0 ? 0 : e;
}

std::optional<uint64_t> LogindSleepWatcher::deadlineMicroseconds() const
{
    uint64_t usec = 0;
    if (sd_bus_get_timeout(bus_, &usec) < 0 || usec == UINT64_MAX) return std::nullopt;
    return usec;
}

bool LogindSleepWatcher::process()
{
    while (true) {
        const int r = sd_bus_process(bus_, nullptr);
        if (r < 0) return false;
        if (r == 0) return true;
    }
}

void LogindSleepWatcher::takeInhibitor()
{
    if (inhibitor_ >= 0 || inhibitCall_) return;
    // Asked without waiting, so a slow logind never holds up the owner's loop.
    if (sd_bus_call_method_async(bus_, &inhibitCall_, logind, managerPath, managerInterface, "Inhibit",
                                 &LogindSleepWatcher::onInhibitReply, this, "ssss", "sleep", inhibitorWho,
                                 inhibitorWhy, "delay") < 0)
        inhibitCall_ = nullptr;
}

void LogindSleepWatcher::releaseInhibitor()
{
    if (inhibitor_ < 0) return;
    ::close(inhibitor_);
    inhibitor_ = -1;
}

bool LogindSleepWatcher::fromLogind(sd_bus_message* message)
{
    // A signal sent straight to this connection by someone else would match
    // the path and member too; only the name's owner may announce sleep.
    const char* sender = sd_bus_message_get_sender(message);
    if (!sender) return false;
    sd_bus_message* reply = nullptr;
    const char* owner = nullptr;
    bool same = false;
    if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "GetNameOwner", nullptr, &reply, "s", logind) >= 0 &&
        sd_bus_message_read(reply, "s", &owner) >= 0 && owner)
        same = std::strcmp(owner, sender) == 0;
    sd_bus_message_unref(reply);
    return same;
}

int LogindSleepWatcher::onPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error*)
{
    auto* watcher = static_cast<LogindSleepWatcher*>(self);
    int sleeping = 0;
    if (sd_bus_message_read(message, "b", &sleeping) < 0 || !watcher->fromLogind(message)) return 0;
    if (sleeping) {
        if (watcher->onSleep_) watcher->onSleep_();
        watcher->releaseInhibitor();
    } else {
        watcher->takeInhibitor();
    }
    return 0;
}

int LogindSleepWatcher::onInhibitReply(sd_bus_message* message, void* self, sd_bus_error*)
{
    auto* watcher = static_cast<LogindSleepWatcher*>(self);
    watcher->inhibitCall_ = sd_bus_slot_unref(watcher->inhibitCall_);
    if (sd_bus_message_is_method_error(message, nullptr)) return 0;
    int fd = -1;
    if (sd_bus_message_read(message, "h", &fd) < 0 || fd < 0) return 0;
    // The message owns its descriptor; keep a copy of our own.
    watcher->releaseInhibitor();
    watcher->inhibitor_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    return 0;
}

}  // namespace zentrol
