#pragma once

#include <QWidget>

#include <set>
#include <string>

#include "core/network/NetworkTrafficTable.h"

class QScrollArea;

namespace zentrol {

class HalvoraToggle;
class NetworkConnectionsStore;
class ProcessMonitor;
class ZentrolNavigation;

// The sockets of one row of the apps table: protocol, remote and local ends,
// state, interface, bytes and age, with copy, open and show actions.
class ConnectionsListView : public QWidget {
    Q_OBJECT
public:
    // Column widths shared by the header and the lines; the remote column
    // takes what is left.
    static constexpr int protoWidth = 44, localWidth = 150, stateWidth = 84, ifaceWidth = 70, inWidth = 66,
                         outWidth = 66, ageWidth = 56, spacing = 8;

    ConnectionsListView(NetworkConnectionsStore& store, ProcessMonitor* monitor, ZentrolNavigation* navigation,
                        QWidget* parent = nullptr);
    void setRow(const NetworkTrafficRow& row);
    const NetworkTrafficRow& row() const { return row_; }
    bool showsListeners() const;
    void setShowListeners(bool show);
    // The lines shown now, in order.
    std::vector<TrackedConnection> shownConnections() const;

    // "Wi-Fi", "Ethernet", … for an interface name; the name for others.
    // Wi-Fi is told by this machine's wireless interfaces, read once.
    static QString interfaceLabel(const std::optional<std::string>& name);
    static QString interfaceLabel(const std::optional<std::string>& name,
                                  const std::set<std::string, std::less<>>& wifiNames);
    // What assistive technology reads for a line: its cells in order.
    QString accessibilityLabel(const TrackedConnection& line) const;
    // "TCP", "UDP6", …
    static QString protocolText(const NetworkConnection& c);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    friend class ConnectionsCanvas;
    void refreshContents();

    NetworkConnectionsStore& store_;
    ProcessMonitor* monitor_;
    ZentrolNavigation* navigation_;
    NetworkTrafficRow row_;
    class ConnectionsCanvas* canvas_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    HalvoraToggle* listeners_ = nullptr;
    class HalvoraLabel* title_ = nullptr;
    class HalvoraLabel* lsofNote_ = nullptr;
};

}  // namespace zentrol
