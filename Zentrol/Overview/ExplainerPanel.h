#pragma once

#include <vector>

#include "Zentrol/Overview/OverviewStyle.h"
#include "core/alerts/MemoryExplainer.h"

namespace zentrol {

class ProcessMonitor;
class SettingsStore;

// A plain verdict on the CPU or memory reading with its level, and a folded
// glossary of the terms the readings use. Whether the glossary is open is
// one setting shared by every explainer.
class ExplainerPanel : public HudCard {
    Q_OBJECT
public:
    static constexpr const char* expandedKey = "zentrol.detail.explainerExpanded";
    enum class Kind { cpu, memory };

    ExplainerPanel(Kind kind, ProcessMonitor& monitor, SettingsStore& settings, QWidget* parent = nullptr);

    void refresh();
    const QString& verdict() const { return verdict_; }
    StatusLevel level() const { return level_; }
    bool isExpanded() const;
    void setExpanded(bool expanded);

    // The CPU panel's own level: critical from 0.85, elevated from 0.6.
    static StatusLevel cpuLevel(std::optional<double> share);

private:
    void build();

    Kind kind_;
    ProcessMonitor& monitor_;
    SettingsStore& settings_;
    QString verdict_;
    StatusLevel level_ = StatusLevel::normal;
    class VerdictRow* verdictRow_ = nullptr;
    class DisclosureRow* disclosure_ = nullptr;
    QWidget* glossary_ = nullptr;
};

}  // namespace zentrol
