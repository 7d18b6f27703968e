#include "platform/linux/LinuxPowerSupply.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/common/Numeric.h"

namespace zentrol {
namespace {

bool isSystemBattery(const LinuxPowerSupply::Supply& s)
{
    return s.text("type") == "Battery" && s.text("scope").value_or("System") != "Device";
}

// µAh from charge_*, or µWh from energy_* turned into µAh at the design voltage.
std::optional<int64_t> chargeMicroAmpHours(const LinuxPowerSupply::Supply& s, const char* suffix)
{
    if (auto charge = s.number(("charge_" + std::string(suffix)).c_str())) return charge;
    const auto energy = s.number(("energy_" + std::string(suffix)).c_str());
    auto volts = s.number("voltage_min_design");
    if (!volts || *volts <= 0) volts = s.number("voltage_now");
    if (!energy || !volts || *volts <= 0) return std::nullopt;
    return Numeric::saturatingInt64(static_cast<double>(*energy) / static_cast<double>(*volts) * 1e6);
}

// The driver's own estimate, else what is missing over the charging current
// (or power), as UPower reckons it.
std::optional<int64_t> minutesToFull(const LinuxPowerSupply::Supply& s)
{
    if (auto seconds = s.number("time_to_full_now"); seconds && *seconds > 0) return *seconds / 60;
    const auto hours = [&](const char* prefix, const char* rate) -> std::optional<double> {
        const auto now = s.number((std::string(prefix) + "_now").c_str());
        const auto full = s.number((std::string(prefix) + "_full").c_str());
        const auto flow = s.number(rate);
        if (!now || !full || !flow || *full <= *now || *flow == 0) return std::nullopt;
        return (static_cast<double>(*full) - static_cast<double>(*now)) / std::fabs(static_cast<double>(*flow));
    };
    auto h = hours("charge", "current_now");
    if (!h) h = hours("energy", "power_now");
    if (!h) return std::nullopt;
    return Numeric::saturatingInt64(Numeric::nearest(*h * 60));
}

}  // namespace

std::optional<std::string> LinuxPowerSupply::Supply::text(const char* key) const
{
    const auto it = attributes.find(key);
    if (it == attributes.end()) return std::nullopt;
    std::string v = it->second;
    while (!v.empty() && (v.back() == '\n' || v.back() == ' ' || v.back() == '\r')) v.pop_back();
    return v;
}

std::optional<int64_t> LinuxPowerSupply::Supply::number(const char* key) const
{
    const auto v = text(key);
    if (!v || v->empty()) return std::nullopt;
    int64_t n = 0;
    const auto [ptr, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
    if (ec != std::errc() || ptr != v->data() + v->size()) return std::nullopt;
    return n;
}

std::optional<LinuxPowerSupply::Dictionaries> LinuxPowerSupply::dictionaries(const std::vector<Supply>& supplies)
{
    const Supply* battery = nullptr;
    bool mainsOnline = false;
    for (const Supply& s : supplies) {
        if (!battery && isSystemBattery(s)) battery = &s;
        const auto type = s.text("type");
        if (type && *type != "Battery" && s.number("online").value_or(0) > 0) mainsOnline = true;
    }
    if (!battery || battery->number("present") == 0) return std::nullopt;

    const std::string status = battery->text("status").value_or("");
    const bool charging = status == "Charging";
    // A full or held battery sits on the adapter even when no mains supply reports it.
    const bool external = mainsOnline || charging || status == "Full" || status == "Not charging";

    Dictionaries out;
    auto& source = out.powerSource;
    source["Type"] = PlistValue::string("InternalBattery");
    source["Is Present"] = PlistValue::boolean(true);
    source["Is Charging"] = PlistValue::boolean(charging);
    source["Power Source State"] = PlistValue::string(external ? "AC Power" : "Battery Power");
    if (auto capacity = battery->number("capacity")) {
        source["Current Capacity"] = PlistValue::integer(*capacity);
        source["Max Capacity"] = PlistValue::integer(100);
    }
    // The kernel's words ("Good", "Overheat", "Dead", …); "Unknown" says nothing.
    if (auto health = battery->text("health"); health && !health->empty() && *health != "Unknown")
        source["BatteryHealth"] = PlistValue::string(*health);
    if (charging) {
        if (auto minutes = minutesToFull(*battery)) source["Time to Full Charge"] = PlistValue::integer(*minutes);
    }

    auto& registry = out.battery;
    registry["IsCharging"] = PlistValue::boolean(charging);
    registry["ExternalConnected"] = PlistValue::boolean(external);
    const auto now = chargeMicroAmpHours(*battery, "now");
    const auto full = chargeMicroAmpHours(*battery, "full");
    if (now && full && *full > 0) {
        registry["CurrentCapacity"] = PlistValue::integer(*now / 1000);
        registry["MaxCapacity"] = PlistValue::integer(*full / 1000);
        registry["NominalChargeCapacity"] = PlistValue::integer(*full / 1000);
    }
    if (auto design = chargeMicroAmpHours(*battery, "full_design")) registry["DesignCapacity"] = PlistValue::integer(*design / 1000);
    if (auto cycles = battery->number("cycle_count")) registry["CycleCount"] = PlistValue::integer(*cycles);
    // tenths of a degree → hundredths, as the registry keeps it
    if (auto temp = battery->number("temp")) registry["Temperature"] = PlistValue::integer(Numeric::saturatingInt64(static_cast<double>(*temp) * 10));

    const auto microVolts = battery->number("voltage_now");
    if (microVolts) registry["Voltage"] = PlistValue::integer(*microVolts / 1000);
    std::optional<int64_t> microAmps = battery->number("current_now");
    if (!microAmps && microVolts && *microVolts > 0) {
        if (auto microWatts = battery->number("power_now"))
            microAmps = Numeric::saturatingInt64(static_cast<double>(*microWatts) / static_cast<double>(*microVolts) * 1e6);
    }
    if (microAmps) {
        // Drivers disagree on the sign; the registry's is negative while discharging.
        int64_t milliAmps = Numeric::saturatingInt64(std::fabs(static_cast<double>(*microAmps)) / 1000);
        if (!charging) milliAmps = -milliAmps;
        registry["InstantAmperage"] = PlistValue::integer(milliAmps);
    }
    return out;
}

}  // namespace zentrol
