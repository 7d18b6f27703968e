#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Zentrol/Live/ZentrolNavigation.h"

class QWidget;

namespace zentrol {

class AppWindows;
class ProcessMonitor;

// The command palette floating over every other window: a frameless panel
// that takes the keyboard without raising the main window. It gets its own
// copy of the main window's navigation; when the palette finishes somewhere
// else, that navigation is handed to the main window, which comes up.
// Clicking elsewhere or the shortcut again closes it and changes nothing.
class FloatingPalette : public QObject {
    Q_OBJECT
public:
    static constexpr const char* surfaceName = "palette-panel";
    static constexpr int panelWidth = 560;
    static constexpr int panelMinimumHeight = 120;

    // The palette's content for a query, on the panel's own navigation model.
    using ContentFactory = std::function<QWidget*(const std::string& query, ZentrolNavigation& navigation, QWidget* parent)>;

    struct NavigationState {
        ZentrolSection section = ZentrolSection::overview;
        std::optional<TileKind> focusedTile;
        std::optional<int32_t> selection;
        std::string portQuery;
        static NavigationState of(const ZentrolNavigation& navigation);
        friend bool operator==(const NavigationState&, const NavigationState&) = default;
    };

    static FloatingPalette& shared();
    FloatingPalette() = default;
    ~FloatingPalette() override;

    // The models the app shares at start-up; until then `show` does nothing.
    void setModels(ProcessMonitor* monitor, ZentrolNavigation* navigation, AppWindows* windows);
    void setContentFactory(ContentFactory factory) { factory_ = std::move(factory); }

    void toggle();
    void show(const std::string& query);
    void close(bool handOff);
    bool isOpen() const { return panel_ != nullptr; }
    QWidget* panel() const { return panel_; }
    ZentrolNavigation* panelNavigation() const { return panelNav_.get(); }

    // Where a panel of `fitting` size goes on a screen with `available` area.
    static QRect placement(const QSize& fitting, const QRect& available);
    // The corner radius of the palette card the content draws.
    static constexpr qreal contentCornerRadius = 22;
    // Whether the open panel is see-through around its content (a desktop
    // that blends windows), or the content fills it, cut to its rounded shape.
    bool panelIsSeeThrough() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The panel takes the palette's own height as its results come and go,
    // its top edge where it was placed.
    void fitToContent();
    ProcessMonitor* monitor_ = nullptr;
    ZentrolNavigation* navigation_ = nullptr;
    AppWindows* windows_ = nullptr;
    ContentFactory factory_;
    QPointer<QWidget> panel_;
    QPointer<QWidget> content_;
    std::unique_ptr<ZentrolNavigation> panelNav_;
    std::optional<NavigationState> initial_;
};

}  // namespace zentrol
