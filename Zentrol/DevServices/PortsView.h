#pragma once

#include <QIcon>
#include <QWidget>

#include <optional>
#include <vector>

#include "core/network/docker/DockerContainer.h"
#include "core/network/ports/ListeningSocket.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace zentrol {

class DockerMonitor;
class HalvoraToggle;
class PortScanner;
class ProcessMonitor;
class SignalConfirmation;
class ZentrolNavigation;
struct SectionContext;

// One listening socket: port, endpoint and reach, process, Docker tag, and
// the browser and Stop… actions.
class PortRowView : public QWidget {
    Q_OBJECT
public:
    PortRowView(ListeningSocket socket, QWidget* parent = nullptr);
    // The container that publishes the port, if one runs; the process's
    // icon, when the monitor holds a row for its pid.
    void setSocket(ListeningSocket socket, std::optional<DockerContainer> container, std::optional<QIcon> icon);
    const ListeningSocket& socket() const { return socket_; }
    QString endpointLine() const;
    QString reachLine() const;
    // The Docker tag: the container's display name, empty without one.
    QString dockerName() const;
    QString dockerToolTip() const;
    bool hasIcon() const { return icon_.has_value(); }
    // The tooltip where the pointer rests.
    QString toolTipAt(QPointF pos) const;
    QSize sizeHint() const override { return {640, 44}; }

signals:
    void showProcess();
    void openBrowser();
    void stopRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Layout {
        QRectF port, endpoint, icon, name, pid, docker, browser;
    };
    Layout layout() const;
    void updateAccessibleName();

    ListeningSocket socket_;
    std::optional<DockerContainer> container_;
    std::optional<QIcon> icon_;
    QWidget* stop_;
};

// Which of the user's processes listens on which port.
class PortsView : public QWidget {
    Q_OBJECT
public:
    PortsView(SectionContext& context, QWidget* parent = nullptr);
    PortsView(ProcessMonitor& monitor, ZentrolNavigation& navigation, PortScanner& scanner, DockerMonitor& docker,
              QWidget* parent = nullptr);

    // What is shown now (after the query).
    std::vector<ListeningSocket> shownSockets() const;
    bool showsEmptyState() const;
    QString footerText() const;
    QString emptyStateText() const;
    std::vector<PortRowView*> rows() const { return rows_; }
    // Stop goes through the app's one confirmation of process actions.
    SignalConfirmation& stopConfirmation() { return *stop_; }
    void requestStop(const ListeningSocket& socket);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();

    ProcessMonitor& monitor_;
    ZentrolNavigation& nav_;
    PortScanner& scanner_;
    DockerMonitor& docker_;
    QLineEdit* search_;
    HalvoraToggle* udp_;
    QWidget* spinner_;
    QWidget* searchCard_;
    QScrollArea* scroll_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
    QWidget* footer_;
    QWidget* empty_;
    std::vector<PortRowView*> rows_;
    SignalConfirmation* stop_;
};

}  // namespace zentrol
