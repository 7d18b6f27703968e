#pragma once

#include <QWidget>

#include <functional>
#include <string>

class QMenuBar;

namespace zentrol {

class HalvoraLabel;
class HalvoraSectionHeader;
class ProcessMonitor;
class ZentrolNavigation;

// The main window ("zentrol-main", 1180 × 760, at least 760 × 500): for
// now the selected section's name and a live line of the machine's figures.
// While it is on screen and not minimised it is the monitor's "main"
// surface, so the monitor samples in the foreground.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 1180;
    static constexpr int defaultHeight = 760;
    static constexpr int minimumWidth = 760;
    static constexpr int minimumHeight = 500;
    static constexpr const char* surfaceName = "main";

    MainWindow(ProcessMonitor& monitor, ZentrolNavigation& navigation, QWidget* parent = nullptr);
    ~MainWindow() override;

    // "412 processes · CPU 23% · Memory 61%", or "Measuring…" before the first reading.
    static std::string summaryLine(const ProcessMonitor& monitor);

    QMenuBar* menuBar() const { return menuBar_; }
    QString summaryText() const;
    QString sectionTitle() const;
    // Runs each time the window comes on screen.
    std::function<void()> onShown;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void reportVisibility();

    ProcessMonitor& monitor_;
    ZentrolNavigation& navigation_;
    QMenuBar* menuBar_;
    HalvoraSectionHeader* header_;
    HalvoraLabel* summary_;
    bool reportedVisible_ = false;
};

}  // namespace zentrol
