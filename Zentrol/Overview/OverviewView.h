#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "Zentrol/Overview/OverviewContext.h"
#include "core/common/UUID.h"

class QBoxLayout;
class QScrollArea;
class QSpacerItem;

namespace zentrol {

class StoredDataBanner;

class AwakeHeadlineButton;
class BusiestAppsPanel;
class HealthHeadline;
class HudButton;
class OverviewTile;
class SlowMomentsPanel;
class TileDetailView;
struct SectionContext;

// The tiles, laid out in as many columns as fit at the column minimum.
class TileGrid : public QWidget {
    Q_OBJECT
public:
    explicit TileGrid(QWidget* parent = nullptr);
    void setTiles(std::vector<OverviewTile*> tiles);
    const std::vector<OverviewTile*>& tiles() const { return tiles_; }
    int columnCount() const { return columns(width(), compact()); }
    // Columns of at least 210 pt (180 compact) with 12-pt (8) gaps; at least one.
    static int columns(qreal width, bool compact);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    bool compact() const;
    void place();
    std::vector<OverviewTile*> tiles_;
};

// The main window's front page: the health headline, the seven tiles and
// the busiest-apps and slow-moments panels; a tile opens its detail in
// place of the page. Follows the live monitor, or the replayed moment.
class OverviewView : public QWidget {
    Q_OBJECT
public:
    OverviewView(SectionContext& context, QWidget* parent = nullptr);
    OverviewView(OverviewContext context, QWidget* parent = nullptr);
    ~OverviewView() override;

    // Rebuilds everything from the models (the views do so on each tick).
    void refresh();
    // Opens a tile's detail, or closes it; both through the navigation.
    void openTile(TileKind kind);
    void closeDetail();

    OverviewContext& context() { return *context_; }
    HealthHeadline* headline() const { return headline_; }
    // Stored data Zentrol could not read, above the headline.
    StoredDataBanner* storedDataBanner() const { return storedData_; }
    // The keeping-awake line under the headline (empty unless on battery).
    AwakeHeadlineButton* awakeLine() const { return awake_; }
    TileGrid* grid() const { return grid_; }
    BusiestAppsPanel* busiestApps() const { return busiest_; }
    SlowMomentsPanel* slowMoments() const { return slow_; }
    TileDetailView* detail() const;
    QWidget* page() const;
    // Whether the panels stand side by side (page width 0 or at least 640).
    bool panelsSideBySide() const;
    static bool panelsSideBySide(qreal pageWidth) { return pageWidth == 0 || pageWidth >= 640; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void showDetailOrPage();
    void layoutPanels();
    void setDemand(bool active);

    std::unique_ptr<OverviewContext> context_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    HealthHeadline* headline_ = nullptr;
    StoredDataBanner* storedData_ = nullptr;
    AwakeHeadlineButton* awake_ = nullptr;
    QSpacerItem* awakeGap_ = nullptr;
    TileGrid* grid_ = nullptr;
    QBoxLayout* panels_ = nullptr;
    BusiestAppsPanel* busiest_ = nullptr;
    SlowMomentsPanel* slow_ = nullptr;
    QPointer<TileDetailView> detail_;
    qreal measuredWidth_ = 0;
    UUID demandToken_ = UUID::random();
};

// The one-line health headline: the diagnosis' mark and sentence; clicking
// the sentence opens the tile of the condition it names. Holds the copy
// button ("Copy Diagnosis") and the share menu.
class HealthHeadline : public QWidget {
    Q_OBJECT
public:
    HealthHeadline(OverviewContext& context, QWidget* parent = nullptr);
    void refresh(const TimelineState& state);
    // The display text as written, and as shown (looked up in the user's language).
    const QString& sentence() const { return sentence_; }
    const QString& shownSentence() const { return shown_; }
    QSize sizeHint() const override;
    // The sentence as shown: a replayed moment's is prefixed "At <time>: ".
    static QString displayText(const HealthDiagnosis& diagnosis, const TimelineState& state);
    // Puts the readings report with the shown sentence on the clipboard.
    void copyDiagnosis();
    HudButton* copyButton() const { return copy_; }
    QRectF sentenceRect() const;

signals:
    void open(TileKind kind);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    OverviewContext& context_;
    QString sentence_;
    QString shown_;
    StatusLevel level_ = StatusLevel::normal;
    std::optional<TileKind> tile_;
    std::optional<int32_t> focusPID_;
    bool replaying_ = false;
    HudButton* copy_;
    QWidget* share_;
};

}  // namespace zentrol
