#pragma once

#include <QDialog>

#include <array>
#include <optional>
#include <string_view>

class QVBoxLayout;

namespace zentrol {

class SoftSegmented;
class TrafficInspectorStore;

// The sheet in which the inspector's tools are edited: a segmented control
// chooses the tool, the area below shows it. The chosen tab belongs to the
// presenter; every tool edits the store itself. A tab's view is made afresh
// each time it is shown, so text being typed doesn't survive a switch.
class InspectorToolsView : public QDialog {
    Q_OBJECT
public:
    enum class Tab { sslProxying, certificate, mapLocal, mapRemote, breakpoints, access, conditions };
    static constexpr std::array allTabs{Tab::sslProxying, Tab::certificate, Tab::mapLocal, Tab::mapRemote,
                                        Tab::breakpoints, Tab::access,      Tab::conditions};
    static std::string_view rawValue(Tab tab);
    static std::optional<Tab> tab(std::string_view raw);
    static std::string_view title(Tab tab);

    InspectorToolsView(TrafficInspectorStore& store, Tab tab, QWidget* parent = nullptr);

    Tab tab() const { return tab_; }
    void setTab(Tab tab);
    QWidget* content() const { return content_; }
    SoftSegmented* picker() const { return picker_; }

signals:
    void tabChanged(zentrol::InspectorToolsView::Tab tab);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TrafficInspectorStore& store_;
    Tab tab_;
    SoftSegmented* picker_ = nullptr;
    QVBoxLayout* area_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace zentrol
