#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

#include "Zentrol/TrafficViews/InspectorToolsView.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QShortcut;
class QSplitter;
class QStackedWidget;

namespace zentrol {

class FlowDetailView;
class FlowFilterBar;
class FlowListView;
class SoftSegmented;
class SymbolButton;
class TrafficInspectorStore;

// The Traffic Inspector: capture controls and readiness in a header row, the
// store's messages in a banner, the filter bar, and the flow list beside the
// selected flow's detail. Every action is a call on the store.
class TrafficInspectorView : public QWidget {
    Q_OBJECT
public:
    explicit TrafficInspectorView(TrafficInspectorStore& store, QWidget* parent = nullptr);

    // The Traffic Inspector's own window, over the app's store.
    static constexpr const char* windowID = "zentrol-traffic-inspector";
    static QWidget* makeWindow();

    void toggleCapture();
    void openTools();
    void openToolsForReadiness();
    void dismissMessages();
    // The port field's text committed (Return or leaving the field).
    void commitPort();

    InspectorToolsView::Tab toolsTab() const { return toolsTab_; }
    InspectorToolsView* toolsSheet() const { return tools_; }
    SymbolButton* captureButton() const { return capture_; }
    QShortcut* captureShortcut() const { return captureShortcut_; }
    SoftSegmented* modePicker() const { return mode_; }
    SymbolButton* readinessButton() const { return readiness_; }
    QLineEdit* portField() const { return port_; }
    QCheckBox* allowLANBox() const { return allowLAN_; }
    QWidget* banner() const { return banner_; }
    QLabel* bannerText() const { return bannerText_; }
    FlowListView* flowList() const { return list_; }
    FlowFilterBar* filterBar() const { return filter_; }
    FlowDetailView* detail() const { return detail_; }
    QWidget* emptyDetail() const { return empty_; }
    QWidget* detailPane() const;
    QSplitter* split() const { return split_; }
    QLabel* emptyTitle() const { return emptyTitle_; }
    QLabel* emptyHint() const { return emptyHint_; }
    // Where the tools sheet opens (offscreen renders show it as a window).
    bool showsToolsAsWindow = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Beside or under the list, by the room there is; `force` lays out the
    // sizes again even when the arrangement stays.
    void arrangeSplit(bool force);
    void refreshHeader();
    void refreshBanner();
    void refreshDetail();
    void refreshReadiness();

    TrafficInspectorStore& store_;
    InspectorToolsView::Tab toolsTab_ = InspectorToolsView::Tab::sslProxying;
    // Cleared by Qt when the sheet goes, also while this view is being destroyed.
    QPointer<InspectorToolsView> tools_;

    SymbolButton* capture_ = nullptr;
    // Held by the view, not the button: a button's title change resets its shortcut.
    QShortcut* captureShortcut_ = nullptr;
    SoftSegmented* mode_ = nullptr;
    QLineEdit* port_ = nullptr;
    QWidget* portGroup_ = nullptr;
    QCheckBox* allowLAN_ = nullptr;
    QWidget* spinner_ = nullptr;
    QWidget* badge_ = nullptr;
    SymbolButton* readiness_ = nullptr;
    SymbolButton* toolsButton_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerText_ = nullptr;
    std::optional<std::string> dismissedCertificateDamage_;
    FlowFilterBar* filter_ = nullptr;
    QSplitter* split_ = nullptr;
    std::optional<Qt::Orientation> arranged_;
    FlowListView* list_ = nullptr;
    QScrollArea* detailScroll_ = nullptr;
    QStackedWidget* detailPane_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    FlowDetailView* detail_ = nullptr;
};

}  // namespace zentrol
