#pragma once

#include <QPointer>

#include <map>
#include <vector>

#include "Zentrol/Overview/OverviewStyle.h"
#include "core/process/LaunchItem.h"
#include "core/process/ProcessRow.h"
#include "zentrol/desktop/RunningApplications.h"

class QVBoxLayout;

namespace zentrol {

struct OverviewContext;

// The background processes that wake the processor most often (at least 5
// times a second), with the launch agent that starts each, and the way to
// the login items.
class BackgroundWakeupsPanel : public HudCard {
    Q_OBJECT
public:
    static constexpr double minimumRate = 5;

    BackgroundWakeupsPanel(OverviewContext& context, int count, std::vector<LaunchItem> items = {},
                           QWidget* parent = nullptr);

    void refresh();
    // The ranked rows: background processes at or above the minimum rate, busiest first.
    static std::vector<ProcessRow> ranked(const std::vector<ProcessRow>& rows,
                                          const std::map<int32_t, RunningApplication>& apps, int count);
    // "13/s" for 12.5 wake-ups a second.
    static QString rateText(const ProcessRow& row);
    const std::vector<ProcessRow>& shown() const { return shown_; }
    bool showsEmptyText() const;
    void setItems(std::vector<LaunchItem> items);
    const std::vector<LaunchItem>& items() const { return items_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    void loadItems();

    OverviewContext& context_;
    int count_;
    std::vector<LaunchItem> items_;
    std::vector<ProcessRow> shown_;
    QVBoxLayout* layout_;
    QVBoxLayout* rowsLayout_;
    HudText* empty_;
    std::vector<QWidget*> rows_;
};

// Whether the power saver is on, followed live, with a button to the
// system's power settings.
class LowPowerModeRow : public HudCard {
    Q_OBJECT
public:
    LowPowerModeRow(bool enabled, QWidget* parent = nullptr);
    bool isEnabled() const { return enabled_; }
    void setLowPowerEnabled(bool enabled);
    QString title() const;
    QString subtitle() const;
    QSize sizeHint() const override;

    // The desktop's power saver state now (power-profiles-daemon's
    // "power-saver" profile); false where nothing reports one.
    static bool systemLowPowerMode();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private slots:
    void powerProfilesChanged();

private:
    bool enabled_;
    QWidget* button_;
};

}  // namespace zentrol
