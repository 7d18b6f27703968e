#pragma once

#include <QWidget>

#include "core/status/MenuBarLayoutMode.h"


namespace zentrol {

class HalvoraLabel;
class HalvoraToggle;
class SettingsStore;
class SoftSegmented;

// The layout in force: the stored one when it is exactly a layout's raw
// value, else the one the older per-item settings amount to.
MenuBarLayoutMode currentMenuBarLayout(const SettingsStore& settings);
// Stores a chosen layout; the detailed layout first turns on the CPU and
// memory items when no metric item is on, so the menu bar never ends up empty.
void storeMenuBarLayout(SettingsStore& settings, MenuBarLayoutMode layout);

// "Layout": Compact, Detailed, Icon only, with a line saying what the
// chosen one shows. Follows the settings as they change.
class MenuBarLayoutPicker final : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarLayoutPicker(SettingsStore& settings, QWidget* parent = nullptr);
    ~MenuBarLayoutPicker() override;
    SoftSegmented* picker() const { return picker_; }
    QString description() const;

private:
    void sync();

    SettingsStore& settings_;
    SoftSegmented* picker_ = nullptr;
    HalvoraLabel* description_ = nullptr;
    int observer_ = -1;
};

// "Item size" (Regular, Large) and "Bold numbers"; disabled while only the
// icon is shown.
class MenuBarSizeSection final : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarSizeSection(SettingsStore& settings, QWidget* parent = nullptr);
    ~MenuBarSizeSection() override;
    SoftSegmented* sizePicker() const { return size_; }
    HalvoraToggle* boldToggle() const { return bold_; }

private:
    void sync();

    SettingsStore& settings_;
    SoftSegmented* size_ = nullptr;
    HalvoraToggle* bold_ = nullptr;
    int observer_ = -1;
};

}  // namespace zentrol
