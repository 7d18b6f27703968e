#include "Zentrol/DevServices/DevModels.h"

#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Common/OffThread.h"
#include "platform/linux/DockerEngineClient.h"

namespace zentrol {

PortScanner::PortScanner(QObject* parent) : QObject(parent) {}

PortScanner& PortScanner::shared()
{
    static auto* scanner = new PortScanner;
    return *scanner;
}

std::optional<LiveProcessIdentity> PortScanner::identity(int32_t pid) const
{
    const auto it = result_.identities.find(pid);
    if (it == result_.identities.end()) return std::nullopt;
    return it->second;
}

void PortScanner::setIncludeUDP(bool on)
{
    if (on == includeUDP_) return;
    includeUDP_ = on;
    emit includeUDPChanged();
}

void PortScanner::beginScan()
{
    if (scanning_) return;
    scanning_ = true;
    emit scanningChanged();
}

void PortScanner::publish(PortScanResult result)
{
    lastScan_ = Date::fromTimeIntervalSince1970(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    if (result != result_) {
        result_ = std::move(result);
        emit changed();
    }
    // The first of overlapping scans to finish already ends the scanning state.
    if (scanning_) {
        scanning_ = false;
        emit scanningChanged();
    }
}

void PortScanner::scan(const ProcessMonitor& monitor, std::function<void()> done)
{
    beginScan();
    runOffThread(
        this,
        [rows = monitor.rows(), uid = monitor.currentUID(), udp = includeUDP_, root = procRoot_] {
            return PortScan::run(rows, uid, udp, root);
        },
        [this, done = std::move(done)](PortScanResult result) {
            publish(std::move(result));
            if (done) done();
        });
}

DockerMonitor::DockerMonitor(Locate locate, QObject* parent) : QObject(parent), locate_(std::move(locate))
{
    if (!locate_) locate_ = [] { return DockerEngineClient::locate(); };
}

DockerMonitor& DockerMonitor::shared()
{
    static auto* monitor = new DockerMonitor;
    return *monitor;
}

void DockerMonitor::refresh(bool includeStats, std::function<void()> done)
{
    if (refreshing_) {
        // Dropped, not queued: the poll in flight is the answer.
        if (done) done();
        return;
    }
    refreshing_ = true;
    runOffThread(
        this,
        [locate = locate_, includeStats] { return DockerPoll::run(locate(), includeStats ? DockerPoll::maxStats : 0); },
        [this, includeStats, done = std::move(done)](DockerPollResult result) {
            const bool changed = model_.apply(result, includeStats);
            refreshing_ = false;
            if (changed) emit this->changed();
            if (done) done();
        });
}

void DockerMonitor::perform(DockerContainerAction action, const DockerContainer& container,
                            std::function<void(std::optional<std::string>)> done)
{
    const auto& availability = model_.availability();
    if (!availability.candidate) {
        if (done) done(std::string("Docker isn\xE2\x80\x99t running."));
        return;
    }
    busy_.insert(container.id);
    emit changed();
    runOffThread(
        this,
        [path = availability.candidate->path, id = container.id, action] { return DockerPoll::perform(path, id, action); },
        [this, id = container.id, done = std::move(done)](std::optional<std::string> failure) {
            busy_.erase(id);
            emit changed();
            // The result is reported once the containers show what the action did.
            refresh(true, [done, failure] {
                if (done) done(failure);
            });
        });
}

VisibleLoop::VisibleLoop(QWidget* widget, int periodMs, Step step)
    : QObject(widget), widget_(widget), periodMs_(periodMs), step_(std::move(step)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &VisibleLoop::run);
    widget->installEventFilter(this);
    if (widget->isVisible()) QTimer::singleShot(0, this, &VisibleLoop::start);
}

bool VisibleLoop::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget_) {
        if (event->type() == QEvent::Show) start();
        if (event->type() == QEvent::Hide) stop();
    }
    return QObject::eventFilter(watched, event);
}

void VisibleLoop::start()
{
    if (running_ || !widget_ || !widget_->isVisible()) return;
    running_ = true;
    run();
}

void VisibleLoop::stop()
{
    running_ = false;
    ++epoch_;
    timer_->stop();
}

void VisibleLoop::run()
{
    if (!running_) return;
    const uint64_t epoch = epoch_;
    QPointer<VisibleLoop> self(this);
    step_([self, epoch] {
        if (!self || !self->running_ || self->epoch_ != epoch) return;
        self->timer_->start(self->periodMs_);
    });
}

}  // namespace zentrol
