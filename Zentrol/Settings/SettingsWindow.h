#pragma once

#include <QWidget>

namespace zentrol {

// The settings window ("zentrol-settings"); the panes fill it.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

// The About window ("zentrol-about", "About Zentrol"), sized to its content.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace zentrol
