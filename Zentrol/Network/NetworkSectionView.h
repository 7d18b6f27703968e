#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string_view>

#include "core/common/EnumRaw.h"

class QStackedWidget;

namespace zentrol {

class HalvoraLabel;
class InterfaceInfoStore;
class NetworkAppsView;
class NetworkConnectionsStore;
class NetworkHostsView;
class NetworkInterfacesView;
class ProcessMonitor;
class RecordingBadge;
class SettingsStore;
class SoftSegmented;
struct SectionContext;
class ZentrolNavigation;

enum class NetworkTab { apps, hosts, interfaces, inspector };

constexpr std::string_view rawValue(NetworkTab t)
{
    switch (t) {
    case NetworkTab::apps: return "apps";
    case NetworkTab::hosts: return "hosts";
    case NetworkTab::interfaces: return "interfaces";
    case NetworkTab::inspector: return "inspector";
    }
    return "apps";
}

template <>
struct EnumCases<NetworkTab> {
    static constexpr std::array all{NetworkTab::apps, NetworkTab::hosts, NetworkTab::interfaces, NetworkTab::inspector};
};

// The Network section: a tab picker with the sampling note and the
// recording badge over the Apps, Hosts, Interfaces and Traffic Inspector
// tabs. It decides when the stores read: the connections store while Apps
// or Hosts is on screen, the interface store while Interfaces is, and
// neither while the section is hidden.
class NetworkSectionView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* tabSetting = "zentrol.network.tab";

    NetworkSectionView(SectionContext& context, QWidget* parent = nullptr);
    NetworkSectionView(NetworkConnectionsStore& connections, InterfaceInfoStore& interfaces, ProcessMonitor* monitor,
                       ZentrolNavigation* navigation, SettingsStore* settings, QWidget* parent = nullptr);
    // The stores outlive the section; their loops do not.
    ~NetworkSectionView() override;

    NetworkTab tab() const { return tab_; }
    void setTab(NetworkTab tab);
    static QString tabTitle(NetworkTab tab);
    // What the Traffic Inspector tab shows; the inspector's views register
    // it. Without one the tab shows its title only.
    using InspectorViewFactory = std::function<QWidget*(QWidget* parent)>;
    static void setInspectorViewFactory(InspectorViewFactory factory);
    // "nettop · every 3 s", or none before the first reading and off the
    // Apps and Hosts tabs.
    std::optional<QString> samplingNote() const;

    NetworkAppsView* appsView() const { return apps_; }
    NetworkHostsView* hostsView() const { return hosts_; }
    NetworkInterfacesView* interfacesView() const { return interfacesView_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void updateLoops();
    void updateHeader();

    NetworkConnectionsStore& connections_;
    InterfaceInfoStore& interfaces_;
    ProcessMonitor* monitor_;
    SettingsStore* settings_;
    NetworkTab tab_ = NetworkTab::apps;

    SoftSegmented* picker_ = nullptr;
    RecordingBadge* badge_ = nullptr;
    HalvoraLabel* note_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    NetworkAppsView* apps_ = nullptr;
    NetworkHostsView* hosts_ = nullptr;
    NetworkInterfacesView* interfacesView_ = nullptr;
};

}  // namespace zentrol
