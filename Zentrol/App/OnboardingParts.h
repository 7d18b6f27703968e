#pragma once

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace zentrol {

class AlertNotifier;
class HalvoraButton;
class HalvoraLabel;
class SettingsStore;
class Spinner;

// The onboarding's shared state: the page shown and the notification
// permission as last read. Lives as long as its window.
class OnboardingState : public QObject {
    Q_OBJECT
public:
    enum class NotificationPermission { unknown, notDetermined, allowed, denied };

    explicit OnboardingState(QObject* parent = nullptr) : QObject(parent) {}
    int page() const { return page_; }
    void setPage(int page);
    NotificationPermission notifications() const { return notifications_; }
    void setNotifications(NotificationPermission permission);
    // Checks may answer out of order (each waits on the bus and on
    // gsettings): only the answer to the latest check asked is shown.
    int askNotifications() { return ++notificationsAsked_; }
    // Whether the answer was shown, being the latest check's.
    bool answerNotifications(int asked, NotificationPermission permission);

signals:
    void pageChanged();
    void notificationsChanged();

private:
    int page_ = 0;
    NotificationPermission notifications_ = NotificationPermission::unknown;
    int notificationsAsked_ = 0;
};

// A symbol of the kit in the accent colour (or another), at a fixed size.
class OnboardingSymbol : public QWidget {
public:
    OnboardingSymbol(const QString& name, qreal pointSize, int column, QWidget* parent = nullptr);
    void setName(const QString& name);
    std::function<QColor(const QWidget*)> color;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString name_;
    qreal pointSize_;
};

// A switch-style toggle, labelled for assistive technology only.
class OnboardingSwitch : public QWidget {
    Q_OBJECT
public:
    OnboardingSwitch(const QString& accessibleName, const QString& help, QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    // Shows the value without announcing it.
    void setOn(bool on);
    QSize sizeHint() const override { return {36, 20}; }

signals:
    // The user turned it.
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool on_ = false;
};

// What the onboarding asks of the desktop about notifications: the
// permission as it stands, a request for it, and the desktop's notification
// settings. The answers come later on the GUI thread.
struct NotificationAccess {
    using Permission = OnboardingState::NotificationPermission;
    std::function<void(std::function<void(Permission)>)> current;
    std::function<void(std::function<void()>)> request;
    std::function<void()> openSettings;

    // Through the app's notifier: the notification service must answer on
    // the session bus and Zentrol's notifications must not be switched off.
    static NotificationAccess of(AlertNotifier& notifier);
};

// The pieces the onboarding pages are made of: a header, a highlighted
// feature, and a status row with its badge and an optional control.
QWidget* onboardingHeader(const QString& title, const QString& subtitle, bool showsAppIcon);
QWidget* onboardingHighlight(const QString& symbol, const QString& title, const QString& detail);

class StatusRow : public QWidget {
    Q_OBJECT
public:
    enum class Status { ok, missing, warning, checking };

    StatusRow(const QString& symbol, const QString& title, const QString& detail, QWidget* accessory = nullptr,
              QWidget* parent = nullptr);
    void setDetail(const QString& detail);
    void setStatus(Status status, const QString& label);
    Status status() const { return status_; }
    QString statusLabel() const;
    QString detail() const;
    // The turning indicator of the checking state.
    Spinner* spinner() const { return spinner_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HalvoraLabel* detail_;
    OnboardingSymbol* badgeSymbol_;
    Spinner* spinner_;
    HalvoraLabel* badgeLabel_;
    Status status_ = Status::missing;
};

// The notifications row: the permission the state holds ("Checking…",
// "Not set", "Allowed", "Off") and what can be done about it: "Allow…" asks,
// "Open Settings…" opens the desktop's notification settings.
class NotificationsRow : public StatusRow {
    Q_OBJECT
public:
    NotificationsRow(OnboardingState* state, const QString& detail, NotificationAccess access,
                     std::function<void()> onAllowed = {}, QWidget* parent = nullptr);

    // Asks for the permission (or, when it is off, opens the settings), then
    // reads it again; `onAllowed` runs when it is allowed after asking.
    void requestPermission();
    HalvoraButton* allowButton() const { return allow_; }
    HalvoraButton* openSettingsButton() const { return openSettings_; }

private:
    void sync();

    QPointer<OnboardingState> state_;
    NotificationAccess access_;
    std::function<void()> onAllowed_;
    HalvoraButton* allow_;
    HalvoraButton* openSettings_;
};

// One page at a time above a footer of page dots, Back, and Continue (or
// Get Started on the last page). Left and Right page and Escape dismisses
// through the kit's onboarding key monitor; Return presses the forward
// button. The page lives in the shared state; while it is shown the state's
// notification permission is read again whenever the app becomes active.
class OnboardingScaffold : public QWidget {
    Q_OBJECT
public:
    OnboardingScaffold(OnboardingState* state, int pageCount, std::function<void()> onFinish,
                       std::function<QWidget*(int page)> content, QWidget* parent = nullptr);

    enum class Action { back, next, finish, dismiss };
    void perform(Action action);
    // Reads the permission when shown and when the app becomes active.
    void setNotificationAccess(NotificationAccess access);

    QWidget* currentPage() const { return page_; }
    QAbstractButton* backButton() const;
    QAbstractButton* forwardButton() const;
    QWidget* pageDots() const { return dots_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void showPage();
    void refreshPermission();

    QPointer<OnboardingState> state_;
    int pageCount_;
    std::function<void()> onFinish_;
    std::function<QWidget*(int)> content_;
    NotificationAccess access_;
    QWidget* area_ = nullptr;
    QPointer<QWidget> page_;
    int shownPage_ = -1;
    QWidget* dots_ = nullptr;
    HalvoraButton* back_ = nullptr;
    HalvoraButton* continue_ = nullptr;
    HalvoraButton* getStarted_ = nullptr;
};

}  // namespace zentrol
