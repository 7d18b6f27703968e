#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

#include "Zentrol/Live/ZentrolNavigation.h"
#include "core/common/StatusLevel.h"
#include "core/health/EnergyGuardPolicy.h"
#include "core/system/ThermalLevel.h"

namespace zentrol {

class HUDNumber;
class HUDStatusMark;
class ProcessMonitor;
class TesselGlyph;
class TimelineModel;

// The small leaf beside "Live" while the energy guard is engaged; its
// tooltip says why. Hidden without a reason.
class EnergyGuardLeaf : public QWidget {
    Q_OBJECT
public:
    explicit EnergyGuardLeaf(QWidget* parent = nullptr);
    void setReason(std::optional<EnergyGuardReason> reason);
    std::optional<EnergyGuardReason> reason() const { return reason_; }
    QSize sizeHint() const override { return {10, 10}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<EnergyGuardReason> reason_;
};

// One section row of the sidebar: icon, title and, for Processes and
// Timeline, a count badge. A click chooses the section.
class SidebarSectionRow : public QAbstractButton {
    Q_OBJECT
public:
    SidebarSectionRow(ZentrolSection section, ZentrolNavigation& navigation, QWidget* parent = nullptr);
    ZentrolSection section() const { return section_; }
    bool isSelectedRow() const;
    // Empty when the row shows no badge.
    QString badge() const { return badge_; }
    void setBadge(const QString& badge);
    // "Overview (Ctrl+1)"
    static QString tooltip(ZentrolSection section);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void choose();

    ZentrolSection section_;
    ZentrolNavigation& navigation_;
    QString badge_;
    bool hovered_ = false;
};

// The leading column of the main window: the mascot with the product name
// and Live or Replay, the eight sections, and a card of live CPU, memory
// and GPU readouts. Everything is read from the models on every tick.
class ZentrolSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 168;
    static constexpr int idealWidth = 190;
    static constexpr int maximumWidth = 260;

    ZentrolSidebar(ProcessMonitor& monitor, ZentrolNavigation& navigation, TimelineModel& timeline,
                   QWidget* parent = nullptr);

    // The unseen alerts behind the Timeline badge; none shows no badge.
    void setUnseenAlerts(std::function<int64_t()> count);

    SidebarSectionRow* row(ZentrolSection section) const;
    // The mascot's level: the replayed or live thermal state raised by the health level.
    ThermalLevel mascotLevel() const;
    QString liveText() const;
    EnergyGuardLeaf* energyGuardLeaf() const;
    // "CPU", "MEM", "GPU" readouts in order: value text and level.
    struct Readout {
        QString label;
        QString value;
        StatusLevel level = StatusLevel::normal;
    };
    std::vector<Readout> readouts() const;
    static std::vector<Readout> readouts(const ProcessMonitor& monitor);

    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ProcessMonitor& monitor_;
    ZentrolNavigation& navigation_;
    TimelineModel& timeline_;
    std::function<int64_t()> unseenAlerts_;
    TesselGlyph* glyph_;
    QWidget* header_;
    std::vector<SidebarSectionRow*> rows_;
    std::vector<std::pair<HUDStatusMark*, HUDNumber*>> readoutViews_;
};

}  // namespace zentrol
