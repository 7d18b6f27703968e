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

uint64_t PortScanner::beginScan()
{
    const bool was = isScanning();
    const uint64_t generation = generations_.begin();
    if (!was) emit scanningChanged();
    return generation;
}

bool PortScanner::publish(uint64_t generation, PortScanResult result)
{
    const bool was = isScanning();
    const bool accepted = generations_.accept(generation);
    if (accepted) {
        lastScan_ = Date::fromTimeIntervalSince1970(static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        if (result != result_) {
            result_ = std::move(result);
            emit changed();
        }
    }
    if (was != isScanning()) emit scanningChanged();
    return accepted;
}

void PortScanner::scan(const ProcessMonitor& monitor, std::function<void()> done)
{
    const uint64_t generation = beginScan();
    runOffThread(
        this,
        [rows = monitor.rows(), uid = monitor.currentUID(), udp = includeUDP_, root = procRoot_] {
            return PortScan::run(rows, uid, udp, root);
        },
        [this, generation, done = std::move(done)](PortScanResult result) {
            publish(generation, std::move(result));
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
        again_ = true;
        againStats_ = againStats_ || includeStats;
        if (done) waiting_.push_back(std::move(done));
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
            if (again_) {
                const bool stats = againStats_;
                auto waiting = std::move(waiting_);
                waiting_.clear();
                again_ = againStats_ = false;
                refresh(stats, [waiting = std::move(waiting)] {
                    for (const auto& callback : waiting) callback();
                });
            }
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
            refresh(true);
            if (done) done(failure);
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
