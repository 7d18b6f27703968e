#include "platform/linux/ProcessStartTime.h"

#include <unistd.h>

#include <cerrno>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/common/AtomicFile.h"
#include "core/common/JsonText.h"
#include "core/common/StoredDamage.h"
#include "core/common/ZentrolPaths.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcStat.h"

namespace zentrol {

ProcessStartTime::ProcessStartTime(std::string procRoot) : procRoot_(std::move(procRoot)) {}

ProcessStartTime& ProcessStartTime::shared()
{
    static ProcessStartTime machine("/proc");
    return machine;
}

ProcessStartTime& ProcessStartTime::forRoot(const std::string& procRoot)
{
    if (procRoot == "/proc") return shared();
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<ProcessStartTime>> roots;
    const std::lock_guard lock(mutex);
    auto& entry = roots[procRoot];
    if (!entry) entry = std::make_unique<ProcessStartTime>(procRoot);
    return *entry;
}

uint64_t ProcessStartTime::ticksPerSecond()
{
    static const uint64_t ticks = [] {
        const long value = ::sysconf(_SC_CLK_TCK);
        return value > 0 ? static_cast<uint64_t>(value) : uint64_t{100};
    }();
    return ticks;
}

std::optional<uint64_t> ProcessStartTime::parseBootTime(std::string_view procStat)
{
    constexpr std::string_view key = "btime ";
    size_t at = procStat.starts_with(key) ? 0 : procStat.find("\nbtime ");
    if (at == std::string_view::npos) return std::nullopt;
    if (at != 0) ++at;
    const std::string_view rest = procStat.substr(at + key.size());
    const size_t end = rest.find('\n');
    const std::string_view digits = rest.substr(0, end);
    uint64_t seconds = 0;
    const auto [stop, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
    if (ec != std::errc() || stop != digits.data() + digits.size() || seconds == 0) return std::nullopt;
    return seconds;
}

std::optional<std::string> ProcessStartTime::bootID() const
{
    std::string text;
    if (ProcFiles::read(procRoot_ + "/sys/kernel/random/boot_id", text) != 0) return std::nullopt;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return std::nullopt;
    return text;
}

std::optional<double> ProcessStartTime::kernelBootTime() const
{
    std::string text;
    if (ProcFiles::read(procRoot_ + "/stat", text) != 0) return std::nullopt;
    const auto seconds = parseBootTime(text);
    if (!seconds) return std::nullopt;
    return static_cast<double>(*seconds);
}

std::optional<double> ProcessStartTime::storedBootTime(const std::string& bootID)
{
    const std::string& path = *storeFile_;
    // A few dozen bytes when sound.
    const auto file = AtomicFile::readStored(path, 4096);
    // No folder for it yet, or no file: the first run of this home.
    if (!file && (file.error().code == ENOENT || file.error().code == ENOTDIR)) return std::nullopt;
    std::optional<nlohmann::json> json;
    if (file && !AtomicFile::holdsOtherThanRegularFile(path)) json = JsonText::parse(file->bytes);
    const nlohmann::json* id = json && json->is_object() ? JsonText::member(*json, "bootID") : nullptr;
    const nlohmann::json* time = json && json->is_object() ? JsonText::member(*json, "bootTime") : nullptr;
    const bool sound = id && time && id->is_string() && time->is_number() && std::isfinite(time->get<double>()) &&
                       time->get<double>() > 0;
    if (!sound) {
        // A cache, but not ours to write over: set aside, then made again.
        constexpr std::string_view what = "record of when the computer started";
        const std::string reason = file ? std::string() : StoredDamage::reason(file.error());
        if (const auto kept = AtomicFile::keepAside(path)) {
            storeDamage_ = StoredDamage::kept(what, "recording it again", *kept, reason);
        } else {
            storeKept_ = false;
            storeDamage_ = StoredDamage::left(what, path, "using the system’s figure", false, reason);
        }
        if (said_) said_(*storeDamage_);
        return std::nullopt;
    }
    if (id->get<std::string>() != bootID) return std::nullopt;
    return time->get<double>();
}

void ProcessStartTime::store(const std::string& bootID, double bootTime) const
{
    if (!storeKept_) return;
    const nlohmann::json json{{"bootID", bootID}, {"bootTime", bootTime}};
    const auto text = JsonText::dump(json);
    if (!text) return;
    // A store that can't be written only costs the next run the kernel's figure.
    if (!AtomicFile::createDirectories(ZentrolPaths::folderOf(*storeFile_), 0700)) return;
    // Whatever stands there now was put there since it was read: not written over.
    if (AtomicFile::holdsOtherThanRegularFile(*storeFile_)) return;
    (void)AtomicFile::write(*storeFile_, *text, 0600);
}

void ProcessStartTime::keepBootTimeIn(std::string storeFile, std::function<void(const std::string&)> said)
{
    const std::lock_guard lock(mutex_);
    if (storeFile.empty()) storeFile_.reset();
    else storeFile_ = std::move(storeFile);
    said_ = std::move(said);
    storeConsulted_ = false;
    storeDamage_.reset();
    storeKept_ = true;
}

std::optional<std::string> ProcessStartTime::storeDamage()
{
    const std::lock_guard lock(mutex_);
    return storeDamage_;
}

void ProcessStartTime::consultStore()
{
    storeConsulted_ = true;
    const auto id = bootID();
    if (!id) return;
    if (const auto stored = storedBootTime(*id)) {
        bootTime_ = stored;
        return;
    }
    if (!bootTime_) bootTime_ = kernelBootTime();
    if (bootTime_) store(*id, *bootTime_);
}

std::optional<double> ProcessStartTime::bootTime()
{
    const std::lock_guard lock(mutex_);
    // The store is read when a start time is first needed, not when the
    // program starts: a command that reads none never opens it.
    if (storeFile_ && !storeConsulted_) consultStore();
    if (!bootTime_) bootTime_ = kernelBootTime();
    return bootTime_;
}

std::optional<Date> ProcessStartTime::fromTicks(uint64_t startTicks)
{
    const auto boot = bootTime();
    if (!boot) return std::nullopt;
    return Date::fromTimeIntervalSince1970(*boot + static_cast<double>(startTicks) /
                                                      static_cast<double>(ticksPerSecond()));
}

std::optional<Date> ProcessStartTime::of(int32_t pid)
{
    const auto stat = ProcStat::read(pid, procRoot_);
    if (!stat) return std::nullopt;
    return fromTicks(stat->startTicks);
}

}  // namespace zentrol
