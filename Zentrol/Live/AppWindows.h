#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <string>
#include <string_view>

class QWidget;

namespace zentrol {

// The app's windows by scene identifier, and the one way code that is not a
// view brings one up. A scene builds its window when first opened and again
// after the window was destroyed; closing a window only hides it. The
// window's objectName is its identifier. GUI thread only.
class AppWindows : public QObject {
    Q_OBJECT
public:
    static constexpr const char* mainID = "zentrol-main";
    static constexpr const char* aboutID = "zentrol-about";
    static constexpr const char* settingsID = "zentrol-settings";

    using Factory = std::function<QWidget*()>;

    explicit AppWindows(QObject* parent = nullptr) : QObject(parent) {}
    ~AppWindows() override;

    void registerScene(const std::string& id, Factory factory);

    // Brings the window up: builds it when missing, shows it, restores it
    // from the minimised state, raises and activates it.
    void openWindow(const std::string& id);
    void openSettings() { openWindow(settingsID); }
    // The first existing window (shown or minimised) whose identifier begins
    // with `prefix`; none when it is hidden or was never built.
    QWidget* findWindow(std::string_view prefix) const;
    // The window of a scene if it was built, shown or not.
    QWidget* window(const std::string& id) const;

    // A launch at login keeps the main window closed: the first time the
    // main window would be shown at launch, the flag is consumed instead.
    void setLaunchSuppression(bool suppress) { suppressLaunch_ = suppress; }
    bool launchSuppression() const { return suppressLaunch_; }
    // The launch's own showing of a scene's window, which the flag can stop.
    void openAtLaunch(const std::string& id);

signals:
    // After a scene's window was built (before it is first shown).
    void windowCreated(const QString& id, QWidget* window);

private:
    QWidget* ensure(const std::string& id);

    std::map<std::string, Factory> factories_;
    std::map<std::string, QPointer<QWidget>> windows_;
    bool suppressLaunch_ = false;
};

}  // namespace zentrol
