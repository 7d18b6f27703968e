#pragma once

#include <QWidget>

#include <vector>

class QScrollArea;
class QStackedWidget;

namespace zentrol {

struct SettingsContext;

// The settings window ("zentrol-settings"): seven tabs along the top, each a
// form that writes its settings as they change. 520 points wide; the height
// follows the selected tab.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 520;

    explicit SettingsWindow(SettingsContext& context, QWidget* parent = nullptr);

    enum class Tab { general, appearance, menuBar, alerts, history, shortcuts, updates };
    void select(Tab tab);
    Tab selected() const { return selected_; }
    QWidget* pane(Tab tab) const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitHeight();

    QStackedWidget* stack_;
    class StoredDataBanner* notSaved_ = nullptr;
    std::vector<QWidget*> tabs_;
    std::vector<QScrollArea*> panes_;
    Tab selected_ = Tab::general;
    bool fitPending_ = false;
};

}  // namespace zentrol
