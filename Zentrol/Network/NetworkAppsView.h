#pragma once

#include <QIcon>
#include <QWidget>

#include <optional>
#include <set>

#include "core/network/NetworkTrafficTable.h"

class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace zentrol {

class ConnectionsListView;
class HalvoraButton;
class HalvoraLabel;
class NetworkConnectionsStore;
class NetworkSort;
class ProcessMonitor;
class SettingsStore;
class ZentrolNavigation;

// The Apps tab: every app and process with network traffic, searchable and
// sortable, with the selected line's sockets underneath.
class NetworkAppsView : public QWidget {
    Q_OBJECT
public:
    // Column widths; the name column takes what is left.
    static constexpr int rateWidth = 82, receivedWidth = 82, sentWidth = 74, connsWidth = 52, hostWidth = 170,
                         spacing = 8;

    NetworkAppsView(NetworkConnectionsStore& store, ProcessMonitor* monitor, ZentrolNavigation* navigation,
                    SettingsStore* settings, QWidget* parent = nullptr);

    // One line of the table as shown: a row, and whether it sits under a group.
    struct Line {
        NetworkTrafficRow row;
        bool isChild = false;
    };
    std::vector<NetworkTrafficRow> visibleRows() const;
    std::vector<Line> visibleLines() const;
    std::optional<NetworkTrafficRow> selectedRow() const;
    // The message shown instead of the table, when no line is visible.
    QString emptyMessage() const;
    // The host name, "localhost" for loopback, else the address.
    QString topHostText(const std::string& address) const;
    // The icon of a line's app group or process; none when the monitor
    // holds no such row.
    std::optional<QIcon> appIcon(const NetworkTrafficRow& row) const;
    // What assistive technology reads for a line.
    static QString accessibilityLabel(const NetworkTrafficRow& row);
    // The search, the selection and the open groups start empty again, as
    // when the tab is next chosen.
    void resetState();

    void setQuery(const QString& query);
    void select(std::optional<int32_t> id);
    void toggleExpanded(int32_t id);
    void showProcess(const NetworkTrafficRow& row);
    NetworkSort& sort() { return *sort_; }
    ConnectionsListView* connectionsPanel() const { return panel_; }
    QWidget* table() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    friend class AppsCanvas;
    void reload();

    NetworkConnectionsStore& store_;
    ProcessMonitor* monitor_;
    ZentrolNavigation* navigation_;
    NetworkSort* sort_;
    QString query_;
    std::optional<int32_t> selection_;
    std::set<int32_t> expanded_;

    QLineEdit* search_ = nullptr;
    HalvoraButton* rangeButton_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    class AppsCanvas* canvas_ = nullptr;
    HalvoraLabel* message_ = nullptr;
    QWidget* panelRule_ = nullptr;
    ConnectionsListView* panel_ = nullptr;
};

}  // namespace zentrol
