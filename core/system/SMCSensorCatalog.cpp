#include "core/system/SMCSensorCatalog.h"

#include <set>

namespace zentrol {

namespace {

std::vector<SMCSensorCatalog::Entry> buildEntries()
{
    using G = SensorGroup;
    std::vector<SMCSensorCatalog::Entry> entries = {
        {"TC0P", G::cpu, "CPU proximity"},
        {"TC0D", G::cpu, "CPU die"},
        {"TC0E", G::cpu, "CPU die (virtual)"},
        {"TC0F", G::cpu, "CPU die (filtered)"},
        {"TCXC", G::cpu, "CPU PECI"},
        {"TCSA", G::cpu, "CPU system agent"},
        {"TCGC", G::gpu, "Integrated GPU"},
        {"TG0P", G::gpu, "GPU proximity"},
        {"TG0D", G::gpu, "GPU die"},
        {"TGDD", G::gpu, "GPU die (AMD)"},
        {"TM0P", G::memory, "Memory proximity"},
        {"TM0S", G::memory, "Memory slot 1"},
        {"TM1S", G::memory, "Memory slot 2"},
        {"TH0P", G::storage, "SSD proximity"},
        {"TH0A", G::storage, "SSD A"},
        {"TH0B", G::storage, "SSD B"},
        {"TH0a", G::storage, "SSD A"},
        {"TH0b", G::storage, "SSD B"},
        {"TB0T", G::battery, "Battery"},
        {"TB1T", G::battery, "Battery cell 1"},
        {"TB2T", G::battery, "Battery cell 2"},
        {"TA0P", G::airflow, "Ambient"},
        {"TA0V", G::airflow, "Ambient (case)"},
        {"TaLC", G::airflow, "Airflow left"},
        {"TaRC", G::airflow, "Airflow right"},
        {"Ts0P", G::airflow, "Palm rest"},
        {"Ts0S", G::airflow, "Bottom case"},
        {"TPCD", G::system, "Platform controller hub"},
        {"TW0P", G::system, "Wireless module"},
        {"TI0P", G::system, "Thunderbolt 1"},
        {"TI1P", G::system, "Thunderbolt 2"},
    };
    for (int n = 1; n <= SMCSensorCatalog::perCoreEntryCount; ++n) {
        const char digit = "0123456789ABCDEF"[n];
        entries.push_back({std::string("TC") + digit + "C", G::cpu, "CPU core " + std::to_string(n)});
    }
    return entries;
}

}  // namespace

const std::vector<SMCSensorCatalog::Entry>& SMCSensorCatalog::entries()
{
    static const std::vector<Entry> table = buildEntries();
    return table;
}

std::vector<TemperatureReading> SMCSensorCatalog::readings(const SMCKeyValues& values)
{
    std::vector<TemperatureReading> out;
    std::set<std::string, std::less<>> claimed;
    for (const Entry& entry : entries()) {
        const auto found = values.find(entry.key);
        if (found == values.end()) continue;
        const auto celsius = TemperatureValidation::validated(found->second);
        if (!celsius || claimed.contains(entry.label)) continue;
        claimed.insert(entry.label);
        out.push_back({entry.key, entry.label, entry.group, *celsius});
    }
    return out;
}

}  // namespace zentrol
