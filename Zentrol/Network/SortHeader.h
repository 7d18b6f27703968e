#pragma once

#include <QWidget>

#include "core/network/NetworkTrafficTable.h"

namespace zentrol {

class SettingsStore;

// The apps table's sort: key and direction, kept in the settings.
class NetworkSort : public QObject {
    Q_OBJECT
public:
    static constexpr const char* keySetting = "zentrol.network.sortKey";
    static constexpr const char* ascendingSetting = "zentrol.network.sortAscending";

    struct State {
        NetworkTrafficSortKey key = NetworkTrafficSortKey::download;
        bool ascending = false;
        friend bool operator==(const State&, const State&) = default;
    };
    // A click on another column sorts by it, names A to Z and numbers largest
    // first; a click on the current column turns the direction round.
    static State clicked(State current, NetworkTrafficSortKey key);

    explicit NetworkSort(SettingsStore* settings, QObject* parent = nullptr);
    State state() const { return state_; }
    void click(NetworkTrafficSortKey key);

signals:
    void changed();

private:
    SettingsStore* settings_;
    State state_;
};

// A clickable column title of the apps table, with the direction arrow on
// the current column.
class SortHeader : public QWidget {
    Q_OBJECT
public:
    SortHeader(const QString& title, NetworkTrafficSortKey key, NetworkSort& sort, Qt::Alignment alignment,
               QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString title_;
    NetworkTrafficSortKey key_;
    NetworkSort& sort_;
    Qt::Alignment alignment_;
};

// The red "Recording" capsule shown while the Traffic Inspector captures.
class RecordingBadge : public QWidget {
    Q_OBJECT
public:
    explicit RecordingBadge(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The capsule's fill: red, lighter in the light scheme.
    static QColor fill(bool dark);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace zentrol
