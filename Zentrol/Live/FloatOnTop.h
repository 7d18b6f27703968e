#pragma once

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zentrol {

class SettingsStore;

// Keeps its window above others while "zentrol.window.floatOnTop" is on.
// A window already at the wanted level is left alone.
class FloatOnTopApplier : public QObject {
    Q_OBJECT
public:
    static constexpr const char* key = "zentrol.window.floatOnTop";

    FloatOnTopApplier(SettingsStore& settings, QWidget* window);
    ~FloatOnTopApplier() override;
    void apply();
    // How many times the window's level was changed.
    int levelChanges() const { return changes_; }

private:
    SettingsStore& settings_;
    QPointer<QWidget> window_;
    int token_ = -1;
    int changes_ = 0;
};

// "Float on Top" for the Window menu: checked while the setting is on.
class FloatOnTopMenuToggle : public QAction {
    Q_OBJECT
public:
    FloatOnTopMenuToggle(SettingsStore& settings, QObject* parent);
    ~FloatOnTopMenuToggle() override;

private:
    SettingsStore& settings_;
    int token_ = -1;
};

}  // namespace zentrol
