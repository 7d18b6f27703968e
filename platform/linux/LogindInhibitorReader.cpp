#include "platform/linux/LogindInhibitorReader.h"

#include <systemd/sd-bus.h>

namespace zentrol {
namespace {

std::optional<std::vector<LogindInhibitor>> listOn(sd_bus* bus)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    sd_bus_message* call = nullptr;
    std::optional<std::vector<LogindInhibitor>> result;
    if (sd_bus_message_new_method_call(bus, &call, "org.freedesktop.login1", "/org/freedesktop/login1",
                                       "org.freedesktop.login1.Manager", "ListInhibitors") >= 0 &&
        sd_bus_call(bus, call, LogindInhibitorReader::timeoutMicroseconds, &error, &reply) >= 0 &&
        sd_bus_message_enter_container(reply, SD_BUS_TYPE_ARRAY, "(ssssuu)") >= 0) {
        std::vector<LogindInhibitor> inhibitors;
        bool ok = true;
        for (;;) {
            const char *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
            uint32_t uid = 0, pid = 0;
            const int r = sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid);
            if (r == 0) break;
            if (r < 0) {
                ok = false;
                break;
            }
            inhibitors.push_back({what, who, why, mode, uid, pid});
        }
        if (ok) result = std::move(inhibitors);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_message_unref(call);
    return result;
}

}  // namespace

std::optional<std::vector<LogindInhibitor>> LogindInhibitorReader::list()
{
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return std::nullopt;
    auto result = listOn(bus);
    sd_bus_flush_close_unref(bus);
    return result;
}

std::optional<std::vector<LogindInhibitor>> LogindInhibitorReader::list(const std::string& busAddress)
{
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return std::nullopt;
    std::optional<std::vector<LogindInhibitor>> result;
    if (sd_bus_set_address(bus, busAddress.c_str()) >= 0 && sd_bus_set_bus_client(bus, 1) >= 0 &&
        sd_bus_start(bus) >= 0)
        result = listOn(bus);
    sd_bus_flush_close_unref(bus);
    return result;
}

std::vector<PowerAssertion> LogindInhibitorReader::assertions()
{
    const auto inhibitors = list();
    if (!inhibitors) return {};
    return PowerAssertion::parse(LogindInhibitor::assertionTable(*inhibitors));
}

}  // namespace zentrol
