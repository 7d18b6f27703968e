#include "Zentrol/Hardware/BluetoothBatteryStore.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <nlohmann/json.hpp>

#include "core/common/Clock.h"
#include "core/system/BluetoothBatteryParser.h"
#include "platform/linux/LinuxBluetoothBatteries.h"
#include "platform/linux/LinuxToolRunner.h"
#include "platform/linux/PowerSupplyReader.h"
#include "services/SerialQueue.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

BluetoothBatteryStore::BluetoothBatteryStore(RegistryReader registry, ProfilerReader profiler, SettingsStore& settings,
                                             Notifier notifier, std::function<Date()> now, QObject* parent)
    : QObject(parent),
      registryReader_(std::move(registry)),
      profilerReader_(std::move(profiler)),
      settings_(settings),
      notifier_(std::move(notifier)),
      now_(now ? std::move(now) : [] { return SystemClock::shared().now(); }),
      queue_(std::make_unique<SerialQueue>("zentrol.bluetooth"))
{
    fast_.setInterval(fastSeconds * 1000);
    slow_.setInterval(slowSeconds * 1000);
    connect(&fast_, &QTimer::timeout, this, [this] { refresh(true); });
    connect(&slow_, &QTimer::timeout, this, [this] { refresh(false); });
}

BluetoothBatteryStore::~BluetoothBatteryStore() { queue_.reset(); }

std::vector<BluetoothBatteryDevice> BluetoothBatteryStore::linuxRegistry(const std::string& sysRoot)
{
    std::vector<BluetoothBatteryDevice> devices;
    for (const auto& properties : LinuxBluetoothBatteries::registryProperties(PowerSupplyReader::read(sysRoot)))
        if (auto device = BluetoothBatteryParser::device(properties)) devices.push_back(std::move(*device));
    return BluetoothBatteryParser::merge(devices, {});
}

std::optional<std::string> BluetoothBatteryStore::profilerReportFromBusctl(std::string_view busctlJSON)
{
    // {"type":"a{oa{sa{sv}}}","data":[{path:{interface:{name:{"type":…,"data":…}}}}]}
    const auto json = nlohmann::json::parse(busctlJSON, nullptr, false);
    if (json.is_discarded() || !json.contains("data") || !json["data"].is_array() || json["data"].empty()) return std::nullopt;
    LinuxBluetoothBatteries::ManagedObjects objects;
    for (const auto& [path, interfaces] : json["data"][0].items()) {
        if (!interfaces.is_object()) continue;
        for (const auto& [interface, properties] : interfaces.items()) {
            if (!properties.is_object()) continue;
            PlistValue::Dictionary d;
            for (const auto& [name, variant] : properties.items()) {
                if (!variant.is_object() || !variant.contains("data")) continue;
                const auto& v = variant["data"];
                if (v.is_boolean()) d[name] = PlistValue::boolean(v.get<bool>());
                else if (v.is_number_integer()) d[name] = PlistValue::integer(v.get<int64_t>());
                else if (v.is_number_unsigned()) d[name] = PlistValue::integer(static_cast<int64_t>(v.get<uint64_t>()));
                else if (v.is_string()) d[name] = PlistValue::string(v.get<std::string>());
            }
            objects[path][interface] = std::move(d);
        }
    }
    return LinuxBluetoothBatteries::systemProfilerJSON(objects);
}

std::optional<std::string> BluetoothBatteryStore::linuxProfiler()
{
    ToolRequest request;
    request.path = "busctl";
    request.arguments = {"--system", "--json=short", "call", "org.bluez", "/", "org.freedesktop.DBus.ObjectManager",
                         "GetManagedObjects"};
    request.timeoutSeconds = profilerTimeoutSeconds;  // reading included
    request.maxOutputBytes = 4u << 20;
    const ToolResult result = LinuxToolRunner::shared().run(request);
    if (!result.succeeded()) return std::nullopt;
    return profilerReportFromBusctl(result.standardOutput);
}

bool BluetoothBatteryStore::notifyWhenLow() const
{
    const auto v = settings_.object(BluetoothLowBatteryTracker::defaultsKey);
    return v && v->asBool().value_or(false);
}

void BluetoothBatteryStore::start()
{
    if (!notifyWhenLow()) {
        slow_.stop();
        return;
    }
    if (!slow_.isActive()) {
        slow_.start();
        refresh(false);
    }
}

void BluetoothBatteryStore::addViewer()
{
    ++viewers_;
    if (!fast_.isActive()) {
        fast_.start();
        refresh(true);
    }
}

void BluetoothBatteryStore::removeViewer()
{
    viewers_ = std::max(0, viewers_ - 1);
    if (viewers_ == 0) fast_.stop();
}

void BluetoothBatteryStore::refresh(bool includeProfiler, std::function<void()> done)
{
    const Date now = now_();
    const bool runProfiler = includeProfiler && !profilerRunning_ &&
                             (!lastProfiler_ || now.timeIntervalSince(*lastProfiler_) >= profilerSpacingSeconds);
    if (runProfiler) profilerRunning_ = true;
    QPointer<BluetoothBatteryStore> self(this);
    queue_->async([self, runProfiler, registry = registryReader_, profiler = profilerReader_, done = std::move(done)] {
        auto devices = registry ? registry() : std::vector<BluetoothBatteryDevice>{};
        std::optional<std::optional<std::string>> report;
        if (runProfiler) report = profiler ? profiler() : std::nullopt;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, devices = std::move(devices), report = std::move(report), runProfiler, done]() mutable {
                if (self) {
                    std::optional<std::vector<BluetoothBatteryDevice>> parsed;
                    if (runProfiler) {
                        self->profilerRunning_ = false;
                        self->lastProfiler_ = self->now_();
                        if (report && *report) parsed = BluetoothBatteryParser::parse(**report);
                    }
                    self->publish(std::move(devices), std::move(parsed));
                }
                if (done) done();
            },
            Qt::QueuedConnection);
    });
}

void BluetoothBatteryStore::publish(std::vector<BluetoothBatteryDevice> registry,
                                    std::optional<std::vector<BluetoothBatteryDevice>> profiler)
{
    registry_ = std::move(registry);
    if (profiler) profiler_ = std::move(*profiler);
    auto merged = BluetoothBatteryParser::merge(registry_, profiler_);
    if (merged != devices_) {
        devices_ = std::move(merged);
        emit devicesChanged();
    }
    if (!notifyWhenLow()) return;
    for (const BluetoothBatteryDevice& device : tracker_.update(devices_))
        if (notifier_)
            notifier_({device.name + " Battery Low", device.summaryText() + " left. Charge it soon.",
                       "zentrol.bluetooth." + device.id});
}

}  // namespace zentrol
