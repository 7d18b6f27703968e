#pragma once

#include <QWidget>

#include <optional>
#include <set>
#include <string>

#include "core/network/HostTrafficIndex.h"

class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace zentrol {

class HalvoraLabel;
class NetworkConnectionsStore;

// The Hosts tab: the remote sites this machine talks to, busiest first,
// each with its apps, names and addresses.
class NetworkHostsView : public QWidget {
    Q_OBJECT
public:
    explicit NetworkHostsView(NetworkConnectionsStore& store, QWidget* parent = nullptr);

    std::vector<HostTrafficRow> visibleHosts() const;
    bool isOpen(const std::string& id) const;
    QString emptyMessage() const;
    // "a, b, c +2"
    static QString appsText(const HostTrafficRow& row);
    // What assistive technology reads for a row.
    static QString accessibilityLabel(const HostTrafficRow& row);
    // The selectable address lines of an open row; none for a closed one.
    std::optional<QString> addressText(const std::string& id) const;
    QWidget* list() const;
    // The https address of the host's first name (or address); none when it
    // cannot make one.
    static std::optional<std::string> browserURL(const HostTrafficRow& row);

    void setQuery(const QString& query);
    void toggleExpanded(const std::string& id);
    // The search and the open rows start empty again, as when the tab is
    // next chosen.
    void resetState();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    friend class HostsCanvas;
    void reload();

    NetworkConnectionsStore& store_;
    QString query_;
    std::set<std::string> expanded_;
    QLineEdit* search_ = nullptr;
    HalvoraLabel* rangeLabel_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    class HostsCanvas* canvas_ = nullptr;
    HalvoraLabel* message_ = nullptr;
};

}  // namespace zentrol
