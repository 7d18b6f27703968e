#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "Zentrol/Overview/TileReading.h"
#include "core/common/UUID.h"

class QScrollArea;
class QVBoxLayout;

namespace zentrol {

class AboutThisMacDisclosure;
class AppsBehindList;
class BackgroundWakeupsPanel;
class BreakdownGrid;
class ExplainerPanel;
class HudText;
class LowPowerModeRow;
class PressureBandStrip;
class UsingTheMostPanel;
struct OverviewContext;

// The page of one tile: its number and state, the live and the recorded
// chart, the figures behind it, an explainer, the apps responsible and, for
// the battery, the power controls. "Overview" or Esc goes back. While a
// moment is replayed it shows that moment and hides what describes only
// the present.
class TileDetailView : public QWidget {
    Q_OBJECT
public:
    // The corner radius of the card the page is drawn on, 12 points inside its edge.
    static constexpr int cardRadius = 18;

    TileDetailView(OverviewContext& context, TileReading reading, std::function<void()> close,
                   QWidget* parent = nullptr);
    ~TileDetailView() override;

    void setReading(TileReading reading, const TimelineState& state);
    const TileReading& reading() const { return reading_; }
    void close();

    // "CPU", …, "Thermal & Fans" when the sensors list a fan.
    QString pageTitle() const;
    QString liveChartTitle() const;
    QString appsTitle() const;
    bool showsHistoryCard() const;
    bool showsLiveChart() const;
    BreakdownGrid* breakdown() const { return breakdown_; }
    ExplainerPanel* explainer() const { return explainer_; }
    UsingTheMostPanel* usage() const { return usage_; }
    AppsBehindList* apps() const { return apps_; }
    BackgroundWakeupsPanel* wakeups() const { return wakeups_; }
    LowPowerModeRow* lowPowerMode() const { return lowPower_; }
    QString replayLabel() const;
    // The hardware cards of this tile, in order (none while replaying).
    const std::vector<QWidget*>& hardwarePanels() const { return hardwarePanels_; }
    PressureBandStrip* pressureBand() const { return pressureBand_; }
    AboutThisMacDisclosure* aboutThisMac() const { return aboutThisMac_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void rebuild(const TimelineState& state);
    void refreshSections(const TimelineState& state);
    void setDemand(bool active);

    OverviewContext& context_;
    TileReading reading_;
    std::function<void()> close_;
    std::optional<bool> builtForReplay_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    HudText* replay_ = nullptr;
    class DetailValueRow* value_ = nullptr;
    class ChartCard* live_ = nullptr;
    class ChartCard* history_ = nullptr;
    PressureBandStrip* pressureBand_ = nullptr;
    std::vector<QWidget*> hardwarePanels_;
    bool builtWithPower_ = false;
    bool viewingBluetooth_ = false;
    AboutThisMacDisclosure* aboutThisMac_ = nullptr;
    QWidget* breakdownCard_ = nullptr;
    BreakdownGrid* breakdown_ = nullptr;
    ExplainerPanel* explainer_ = nullptr;
    UsingTheMostPanel* usage_ = nullptr;
    HudText* appsLabel_ = nullptr;
    AppsBehindList* apps_ = nullptr;
    class NetworkTileContributors* network_ = nullptr;
    LowPowerModeRow* lowPower_ = nullptr;
    BackgroundWakeupsPanel* wakeups_ = nullptr;
    UUID demandToken_ = UUID::random();
};

}  // namespace zentrol
