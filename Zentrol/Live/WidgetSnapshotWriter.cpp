#include "Zentrol/Live/WidgetSnapshotWriter.h"

#include <sys/stat.h>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Live/StoredDataNotices.h"
#include "core/common/AtomicFile.h"
#include "core/common/StoredDamage.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Live/HardwareStore.h"
#include "core/common/ZentrolPaths.h"
#include "core/status/Contributors.h"
#include "core/status/WidgetSnapshotBuilder.h"
#include "core/widget/WidgetSnapshotFile.h"

namespace zentrol {

namespace {

std::string widgetSnapshotWriterQueueLabel()
{
    std::string label(ZentrolPaths::appBundleID);
    label.append(".widget-snapshot");
    return label;
}

// Runs `work` with the writer on the GUI thread, unless it has gone by then.
template <class Work>
void withWriter(QPointer<WidgetSnapshotWriter> owner, Work work)
{
    onGuiThread(owner, [owner, work = std::move(work)]() mutable { work(*owner); });
}

std::optional<double> cpuFraction(const ProcessMonitor& monitor)
{
    if (!monitor.systemCPU()) return std::nullopt;
    return std::min(monitor.systemCPU()->user + monitor.systemCPU()->system, 1.0);
}

}  // namespace

WidgetSnapshotWriter::WidgetSnapshotWriter(std::unique_ptr<WidgetHost> host,
                                           std::function<std::optional<std::string>()> directory, QObject* parent)
    : QObject(parent), host_(std::move(host)), resolveDirectory_(std::move(directory)), queue_(widgetSnapshotWriterQueueLabel())
{
}

WidgetSnapshotWriter::~WidgetSnapshotWriter() { queue_.drain(); }

void WidgetSnapshotWriter::update(const ProcessMonitor& monitor, Date now)
{
    const auto cpu = cpuFraction(monitor);
    if (cpu) series_.add(*cpu, now);

    checkConfiguration(now);
    if (hasWidgets_ != true) return;

    // Until the last write is done (or has failed), nothing new is decided.
    if (writing_) return;
    if (retryAfter_ && now < *retryAfter_ && now.timeIntervalSince(*retryAfter_) > -retrySeconds) return;
    if (!policy_.isWriteDue(now)) return;

    if (!directory_) directory_ = resolveDirectory_ ? resolveDirectory_() : std::nullopt;
    if (!*directory_) return;

    WidgetInputs inputs;
    inputs.date = now;
    inputs.cpu = cpu;
    const HardwareStore& hardware = monitor.hardware();
    if (hardware.cpuDetail() && !hardware.cpuDetail()->topology.kinds.empty()) {
        std::string summary = hardware.cpuDetail()->topology.summary();
        if (!summary.empty()) inputs.coreSummary = std::move(summary);
    }
    inputs.memory = monitor.memory();
    inputs.pressure = monitor.pressure();
    inputs.network = monitor.network();
    inputs.gpu = monitor.gpu();
    inputs.thermal = monitor.thermal();
    inputs.startupVolume = hardware.startupVolume();
    inputs.health = hardware.health();
    for (const ProcessRow& row : Contributors::top(MenuBarMetric::cpu, monitor.appGroups(), 5))
        if (row.cpuPercent) inputs.topApps.push_back({row.sample.name, *row.cpuPercent});
    const ZentrolWidgetSnapshot snapshot = WidgetSnapshotBuilder::build(inputs, series_.values());

    // Decided on a copy: the write and its reload count only once the file is there.
    WidgetSnapshotPolicy proposed = policy_;
    if (!proposed.shouldWrite(snapshot, now)) return;
    const bool reload = proposed.shouldReload(snapshot.displayKey(), now);

    writing_ = true;
    QPointer<WidgetSnapshotWriter> self(this);
    WidgetHost* host = host_.get();
    const bool firstWrite = !checkedExisting_;
    checkedExisting_ = true;
    queue_.async([self, host, snapshot, directory = **directory_, reload, proposed, now, firstWrite] {
        // A snapshot this launch did not write and can't read is kept, not
        // written over, once per launch.
        if (firstWrite) {
            const std::string path = WidgetSnapshotFile::path(directory);
            struct stat st{};
            std::optional<FileError> unread;
            if (::lstat(path.c_str(), &st) == 0 && !WidgetSnapshotFile::read(directory, &unread))
                if (const auto kept = AtomicFile::keepAside(path)) {
                    const QString sentence = QString::fromStdString(
                        StoredDamage::kept("widget snapshot", "writing a new one from the live readings", *kept,
                                           StoredDamage::reason(unread)));
                    withWriter(self, [sentence](WidgetSnapshotWriter&) {
                        StoredDataNotices::shared().post(QStringLiteral("widget-snapshot.json"), sentence);
                    });
                }
        }
        const bool written = WidgetSnapshotFile::write(snapshot, directory).hasValue();
        if (written && reload) host->reloadAllTimelines();
        withWriter(self, [written, proposed, now](WidgetSnapshotWriter& writer) {
            writer.writing_ = false;
            if (written) {
                writer.policy_ = proposed;
                writer.retryAfter_.reset();
            } else {
                writer.retryAfter_ = Date::fromTimeIntervalSince1970(now.timeIntervalSince1970() + retrySeconds);
            }
            emit writer.writeFinished(written);
        });
    });
}

void WidgetSnapshotWriter::checkConfiguration(Date now)
{
    if (checking_) return;
    bool due = true;
    if (lastConfigurationCheck_) {
        const double since = now.timeIntervalSince(*lastConfigurationCheck_);
        due = since < 0 || since >= configurationCheckSeconds;
    }
    if (due) lastConfigurationCheck_ = now;
    checking_ = true;
    QPointer<WidgetSnapshotWriter> self(this);
    WidgetHost* host = host_.get();
    // Between the periodic questions, a widget placed or taken away is seen
    // at the next tick: the host's cheap stamp of its placements changed.
    queue_.async([self, host, due, stamp = &placementsStamp_] {
        const auto current = host->placementsStamp();
        const bool changed = current && current != *stamp;
        *stamp = current;
        if (!due && !changed) {
            withWriter(self, [](WidgetSnapshotWriter& writer) { writer.checking_ = false; });
            return;
        }
        const auto configurations = host->currentConfigurations();
        bool answer = false;
        if (configurations)
            answer = std::any_of(configurations->begin(), configurations->end(), [](const WidgetConfiguration& c) {
                return c.kind.starts_with(ZentrolPaths::appBundleID);
            });
        withWriter(self, [answer](WidgetSnapshotWriter& writer) {
            writer.checking_ = false;
            writer.setHasWidgets(answer);
        });
    });
}

void WidgetSnapshotWriter::setHasWidgets(bool answer)
{
    // A first widget is written and reloaded at once, however recent the last write.
    if (answer && hasWidgets_ != true) {
        policy_ = WidgetSnapshotPolicy{};
        retryAfter_.reset();
    }
    if (hasWidgets_ == answer) return;
    hasWidgets_ = answer;
    emit hasWidgetsChanged();
}

}  // namespace zentrol
