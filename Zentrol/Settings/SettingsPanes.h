#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Zentrol/MenuBar/MenuBarGlyph.h"
#include "Zentrol/Settings/SettingsForm.h"
#include "core/alerts/AlertKind.h"
#include "core/alerts/QuitAllowList.h"

class QLabel;

namespace zentrol {

class AlertLogStore;
class AlertNotifier;
class AppearancePreviewTiles;
class PalettePreview;
class SettingsRadioGroup;
class CommandLineToolInstaller;
class EnergyGuard;
class GlobalShortcutBindings;
class HalvoraButton;
class HelperManager;
class HalvoraLabel;
class HalvoraToggle;
class MenuBarLayoutPicker;
class MenuBarSizeSection;
class LoginItem;
class ProcessMonitor;
class SettingsStore;
class SoftSegmented;
class TimelineModel;

// What the settings window edits: the live models and the settings domain.
struct SettingsContext {
    ProcessMonitor& monitor;
    TimelineModel& timeline;
    SettingsStore& settings;
    LoginItem& loginItem;
    CommandLineToolInstaller& installer;
    std::string applicationSupport;  // timeline.zntl and alerts.jsonl live here
    HelperManager* helper = nullptr;  // none shows no Enhanced Access section
    AlertNotifier* notifier = nullptr;  // permission, test notification; none hides them
    AlertLogStore* alertLog = nullptr;  // export, and clearing with the history
    GlobalShortcutBindings* shortcuts = nullptr;  // why a recorded shortcut isn't bound
};

// General: sampling interval, launch at login, Dock icon, energy guard,
// command-line tool, processes held suspended.
class GeneralSettingsView : public SettingsForm {
    Q_OBJECT
public:
    explicit GeneralSettingsView(SettingsContext& context, QWidget* parent = nullptr);

    void setLaunchAtLogin(bool wanted);
    void refreshOnAppear();
    void refreshMenuBarVisibility();
    bool launchAtLogin() const { return launchAtLogin_; }
    const std::optional<std::string>& loginError() const { return loginError_; }
    // Beside the switch: a login item that can't be read, and what turning
    // it on does with it.
    HalvoraLabel* loginDamageText() const { return loginDamageLabel_; }
    HalvoraToggle* loginToggle() const { return loginToggle_; }
    HalvoraToggle* dockToggle() const { return dockToggle_; }
    QWidget* suspendedSection() const { return suspended_; }
    void resumeAll();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    SettingsContext& context_;
    bool launchAtLogin_ = false;
    std::optional<std::string> loginError_;
    bool anyMenuBarItemVisible_ = true;
    int settingsToken_ = -1;
    SettingsPicker* interval_;
    HalvoraToggle* loginToggle_;
    HalvoraLabel* loginErrorLabel_;
    HalvoraLabel* loginDamageLabel_;
    QWidget* loginDamageRow_;
    QWidget* approve_;
    HalvoraToggle* dockToggle_;
    SettingsSection* loginSection_;
    HalvoraToggle* energyToggle_;
    HalvoraLabel* toolPath_;
    HalvoraButton* toolButton_;
    HalvoraLabel* toolError_;
    SettingsSection* toolSection_;
    SettingsSection* suspended_;
    HalvoraLabel* suspendedCount_;
    HalvoraLabel* resumeErrors_;

public:
    ~GeneralSettingsView() override;
};

// Appearance: kit appearance and theme, status palette, density, number
// font, chart length, units and float on top.
class AppearanceSettingsView : public SettingsForm {
    Q_OBJECT
public:
    explicit AppearanceSettingsView(SettingsContext& context, QWidget* parent = nullptr);
    ~AppearanceSettingsView() override;
    // The unit pickers' write path: DisplayUnits::current first, then the setting.
    static void setCPUScale(SettingsStore& settings, std::string_view raw);
    static void setNetworkUnit(SettingsStore& settings, std::string_view raw);
    static void setTemperatureUnit(SettingsStore& settings, std::string_view raw);

    SettingsRadioGroup* statusColours() const { return statusColours_; }
    PalettePreview* palettePreview() const { return palettePreview_; }
    AppearancePreviewTiles* previewTiles() const { return previewTiles_; }
    HalvoraToggle* floatOnTopToggle() const { return floatOnTop_; }

private:
    void lookChanged();

    SettingsContext& context_;
    int settingsToken_ = -1;
    HalvoraToggle* floatOnTop_ = nullptr;
    SettingsRadioGroup* statusColours_ = nullptr;
    PalettePreview* palettePreview_ = nullptr;
    AppearancePreviewTiles* previewTiles_ = nullptr;
};

// Menu Bar: master switch, layout, preview, items and sizes.
class MenuBarSettingsView : public SettingsForm {
    Q_OBJECT
public:
    explicit MenuBarSettingsView(SettingsContext& context, QWidget* parent = nullptr);
    ~MenuBarSettingsView() override;
    void sync();
    // What the preview draws, left to right: the menu bar's own images.
    std::vector<MenuBarImage> previewImages() const;

private:
    SettingsContext& context_;
    int settingsToken_ = -1;
    HalvoraToggle* master_;
    MenuBarLayoutPicker* layoutPicker_;
    QWidget* preview_;
    SettingsSection* top_;
    SettingsSection* items_;
    SettingsSection* size_;
    HalvoraToggle* dashboard_;
    std::vector<HalvoraToggle*> metricToggles_;
    std::vector<SettingsPicker*> metricStyles_;
    MenuBarSizeSection* sizeSection_;
};

// Alerts: the three per-process rules, the machine-wide rules, the app
// limits, the test notification, the apps that never alert, snoozes, and a
// warning while notifications are off.
class AlertSettingsView : public SettingsForm {
    Q_OBJECT
public:
    explicit AlertSettingsView(SettingsContext& context, QWidget* parent = nullptr);
    ~AlertSettingsView() override;

    // The CPU threshold as shown in the user's scale, and the stored value
    // (percent of one core) for a shown value.
    static double shownCPUThreshold(double stored);
    static double storedCPUThreshold(double shown);
    static std::vector<double> durationChoices(double current);
    static std::vector<double> memoryGrowthChoices(double current);
    static std::vector<double> diskWriteChoices(double current);

    SettingsNumberStepper* cpuThreshold() const { return cpuThreshold_; }
    void setRuleEnabled(bool enabled, AlertKind kind);
    void setRuleValue(AlertKind kind, std::optional<double> threshold, std::optional<double> duration);
    void addIgnoredApp(const QString& name);
    void removeIgnoredApp(const std::string& name);
    void clearSnoozes();

    // Whether notifications were denied when permission was last read; only
    // a refresh changes it.
    bool notificationsDenied() const { return notificationsDenied_; }
    void refreshAuthorization();
    void requestAuthorization();
    QWidget* deniedWarning() const { return denied_; }
    QWidget* snoozedSection() const { return snoozed_; }

private:
    void sync();

    SettingsContext& context_;
    bool notificationsDenied_ = false;
    SettingsNumberStepper* cpuThreshold_ = nullptr;
    HalvoraLabel* cpuFooter_ = nullptr;
    SettingsSection* ignored_ = nullptr;
    SettingsSection* snoozed_ = nullptr;
    SettingsSection* denied_ = nullptr;
    SettingsTextField* newIgnore_ = nullptr;
    std::vector<std::function<void()>> syncs_;
};

// History: recording, retention, size and age of the history, export and
// clearing. Everything goes through the app's timeline model: the recorder
// owns the file, so the pane never reads or deletes it itself.
class HistorySettingsView : public SettingsForm {
    Q_OBJECT
public:
    explicit HistorySettingsView(SettingsContext& context, QWidget* parent = nullptr);

    void clearHistory();
    void clearHistoryAndAlertLog();
    bool hasAlertLogEntries() const;
    // What Zentrol set aside of the history's and the alert log's files it
    // couldn't read, which clearing them deletes too.
    std::vector<std::string> setAsideCopies(bool history, bool alertLog) const;
    // The confirmation's text, naming those copies.
    QString clearQuestion() const;
    // Shows the confirmation; `answer` stands in for the user in tests.
    void confirmClear();
    std::function<int(const QStringList& buttons)> answer;

    HalvoraToggle* recordToggle() const { return record_; }
    SettingsPicker* retentionPicker() const { return retention_; }
    QString onDiskText() const;
    // None while the "Since" row is hidden.
    std::optional<QString> sinceText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncSettings();
    void syncSummary();

    SettingsContext& context_;
    HalvoraToggle* record_;
    SettingsPicker* retention_;
    HalvoraLabel* onDisk_;
    QWidget* sinceRow_;
    HalvoraLabel* since_;
};

// Shortcuts: the three global shortcuts and the "Quit Without Asking" list.
class ShortcutsSettingsView : public SettingsForm {
    Q_OBJECT
public:
    explicit ShortcutsSettingsView(SettingsContext& context, QWidget* parent = nullptr);

    static QuitAllowList load(const SettingsStore& settings);
    static void save(SettingsStore& settings, const QuitAllowList& list);

    void addApp();
    void removeApp(const std::string& name);
    SettingsTextField* newAppField() const { return newApp_; }
    HalvoraButton* addButton() const { return add_; }
    const QuitAllowList& allowList() const { return allowList_; }
    // The line under a shortcut's recorder saying why it isn't bound; null
    // for an unknown name.
    HalvoraLabel* shortcutError(const std::string& name) const;

private:
    void syncList();
    void syncErrors();

    SettingsContext& context_;
    QuitAllowList allowList_;
    SettingsSection* list_;
    SettingsTextField* newApp_;
    HalvoraButton* add_;
    std::vector<std::pair<std::string, HalvoraLabel*>> shortcutErrors_;
};

}  // namespace zentrol
