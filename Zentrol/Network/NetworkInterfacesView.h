#pragma once

#include <QWidget>

#include "services/InterfaceSnapshotReader.h"

class QScrollArea;

namespace zentrol {

class InterfaceInfoStore;

// The Interfaces tab: active interfaces with their addresses, the Wi-Fi
// link, routing and DNS with an opt-in gateway ping, VPN and proxy, and the
// opt-in public-address lookup.
class NetworkInterfacesView : public QWidget {
    Q_OBJECT
public:
    explicit NetworkInterfacesView(InterfaceInfoStore& store, QWidget* parent = nullptr);

    // The texts the cards show, for the store's current values.
    static QString dnsServersText(const DNSConfiguration& dns);
    static QString vpnText(const std::vector<VPNService>& vpns);
    static QString tunnelText(const std::vector<InterfaceSummary>& interfaces);
    static QString pingText(const PingResult& result);
    static std::optional<QString> lossText(const PingResult& result);
    static QString signalText(int64_t rssi);
    // IPv4 addresses, then IPv6 ones that are not link-local.
    static std::vector<std::string> shownAddresses(const InterfaceSummary& summary);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    QWidget* card(const QString& title, QWidget* parent);
    void valueLine(QWidget* card, const QString& label, const QString& value);

    InterfaceInfoStore& store_;
    QScrollArea* scroll_ = nullptr;
};

}  // namespace zentrol
