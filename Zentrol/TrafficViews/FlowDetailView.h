#pragma once

#include <QWidget>

#include <optional>

#include "core/traffic/NameValue.h"
#include "core/traffic/ProxyFlow.h"

class QLabel;
class QStackedLayout;
class QVBoxLayout;

namespace zentrol {

class BodyViewer;
class BreakpointEditor;
class FlowRowLayout;
class KeyValueList;
class SoftSegmented;
class SymbolButton;
class TimingView;
class TrafficInspectorStore;
class HalvoraButton;

// One recorded exchange: a header naming it with its actions, then either
// the breakpoint editor (while the flow is held) or the side and pane
// pickers over headers, query, cookies, body or timing. Side and pane stay
// when another flow is shown.
class FlowDetailView : public QWidget {
    Q_OBJECT
public:
    enum class Side { request, response };
    enum class Pane { headers, query, cookies, body, timing };

    FlowDetailView(TrafficInspectorStore& store, const ProxyFlow& flow, QWidget* parent = nullptr);

    void setFlow(const ProxyFlow& flow);
    const ProxyFlow& flow() const { return flow_; }
    Side side() const { return side_; }
    Pane pane() const { return pane_; }
    void setSide(Side side);
    void setPane(Pane pane);

    // The pairs the chosen key-value pane shows, and its empty text.
    struct Pairs {
        std::vector<NameValue> pairs;
        std::string empty;
    };
    static Pairs pairsFor(const ProxyFlow& flow, Side side, Pane pane);

    BodyViewer* bodyViewer() const { return body_; }
    KeyValueList* pairsList() const { return pairs_; }
    BreakpointEditor* breakpointEditor() const { return editor_; }
    QWidget* factsRow() const { return facts_; }
    QWidget* titleRow() const { return titleRow_; }
    SoftSegmented* sidePicker() const { return sidePicker_; }
    SoftSegmented* panePicker() const { return panePicker_; }
    HalvoraButton* repeatButton() const { return repeat_; }
    HalvoraButton* composeButton() const { return compose_; }
    void openCompose();

private:
    void refresh();
    void refreshHeader();
    void refreshPane();

    TrafficInspectorStore& store_;
    ProxyFlow flow_;
    Side side_ = Side::response;
    Pane pane_ = Pane::body;

    QWidget* titleRow_ = nullptr;
    QLabel* method_ = nullptr;
    QLabel* status_ = nullptr;
    SymbolButton* pin_ = nullptr;
    HalvoraButton* curl_ = nullptr;
    HalvoraButton* repeat_ = nullptr;
    HalvoraButton* compose_ = nullptr;
    SymbolButton* export_ = nullptr;
    QLabel* address_ = nullptr;
    QLabel* mapped_ = nullptr;
    QWidget* facts_ = nullptr;
    FlowRowLayout* factsLayout_ = nullptr;
    QLabel* hint_ = nullptr;

    QVBoxLayout* column_ = nullptr;
    QWidget* switchBar_ = nullptr;
    SoftSegmented* sidePicker_ = nullptr;
    SoftSegmented* panePicker_ = nullptr;
    QWidget* rule_ = nullptr;
    QWidget* panes_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QWidget* pairsPage_ = nullptr;
    KeyValueList* pairs_ = nullptr;
    BodyViewer* body_ = nullptr;
    TimingView* timing_ = nullptr;
    BreakpointEditor* editor_ = nullptr;
};

}  // namespace zentrol
