#include "Zentrol/Network/InterfaceInfoStore.h"

#include "Zentrol/Common/OffThread.h"
#include "platform/linux/LinuxToolRunner.h"

namespace zentrol {
namespace {

std::string hostOf(const std::string& url)
{
    const auto scheme = url.find("://");
    const size_t begin = scheme == std::string::npos ? 0 : scheme + 3;
    const auto end = url.find_first_of(":/?#", begin);
    return url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

InterfaceInfoStore::InterfaceInfoStore(Backend backend, const Clock& clock, QObject* parent)
    : QObject(parent), backend_(std::move(backend)), clock_(clock)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (running_) read();
    });
}

InterfaceInfoStore& InterfaceInfoStore::shared()
{
    static InterfaceInfoStore* store = [] {
        auto reader = std::make_shared<InterfaceSnapshotReader>(LinuxToolRunner::shared(), ToolTable::forThisProgram());
        const std::string service = InterfaceSnapshotReader::defaultPublicAddressService;
        Backend backend;
        backend.capture = [reader](Date now) { return reader->capture(now); };
        backend.ping = [reader](const std::string& gateway) { return reader->ping(gateway); };
        backend.lookUpPublicAddress = [reader, service] { return reader->lookUpPublicAddress(service); };
        backend.publicAddressHost = hostOf(service);
        return new InterfaceInfoStore(std::move(backend));
    }();
    return *store;
}

const std::set<std::string, std::less<>>& InterfaceInfoStore::wifiInterfaceNames()
{
    static const auto names =
        InterfaceSnapshotReader(LinuxToolRunner::shared(), ToolTable::forThisProgram()).wifiInterfaceNames();
    return names;
}

void InterfaceInfoStore::start()
{
    if (running_) return;
    running_ = true;
    ++loopGeneration_;
    read();
}

void InterfaceInfoStore::stop()
{
    if (!running_) return;
    running_ = false;
    ++loopGeneration_;
    timer_.stop();
}

void InterfaceInfoStore::read()
{
    const uint64_t number = ++readingsStarted_;
    const uint64_t loop = loopGeneration_;
    const Date now = clock_.now();
    runOffThread(
        this, [capture = backend_.capture, now] { return capture(now); },
        [this, number, loop](InterfaceSnapshot snapshot) {
            if (number > newestApplied_) {
                newestApplied_ = number;
                snapshot_ = std::move(snapshot);
                emit changed();
            }
            emit readingApplied();
            if (loop == loopGeneration_ && running_) timer_.start(periodSeconds * 1000);
        });
}

void InterfaceInfoStore::ping()
{
    const auto& gateway = snapshot_.defaultRoute.gateway;
    if (!gateway || !InterfaceSnapshotReader::pingRequest(*gateway) || isPinging_) return;
    isPinging_ = true;
    emit changed();
    runOffThread(
        this, [run = backend_.ping, host = *gateway] { return run(host); },
        [this](std::optional<std::optional<PingResult>> result) {
            if (result) ping_ = *result;
            isPinging_ = false;
            emit changed();
        });
}

void InterfaceInfoStore::lookUpPublicIP()
{
    if (isLookingUpPublicIP_) return;
    isLookingUpPublicIP_ = true;
    publicIPError_.reset();
    emit changed();
    runOffThread(
        this, [run = backend_.lookUpPublicAddress] { return run(); },
        [this](Expected<std::string, std::string> answer) {
            if (answer)
                publicIP_ = *answer;
            else
                publicIPError_ = answer.error();
            isLookingUpPublicIP_ = false;
            emit changed();
        });
}

}  // namespace zentrol
