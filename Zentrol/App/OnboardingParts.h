#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

namespace zentrol {

class HalvoraOnboardingShell;
class HalvoraLabel;
class SettingsStore;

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

signals:
    void pageChanged();
    void notificationsChanged();

private:
    int page_ = 0;
    NotificationPermission notifications_ = NotificationPermission::unknown;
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

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HalvoraLabel* detail_;
    OnboardingSymbol* badgeSymbol_;
    HalvoraLabel* badgeLabel_;
    Status status_ = Status::missing;
};

// One page at a time above a footer of page dots, Back, and Continue (or
// Get Started on the last page); Left, Right, Return and Escape page too.
// The kit's onboarding shell draws and pages it; the page is the state's.
class OnboardingScaffold : public QWidget {
    Q_OBJECT
public:
    OnboardingScaffold(OnboardingState* state, int pageCount, std::function<void()> onFinish,
                       std::function<QWidget*(int page)> content, QWidget* parent = nullptr);

    enum class Action { back, next, finish, dismiss };
    void perform(Action action);
    HalvoraOnboardingShell* shell() const { return shell_; }

private:
    void finish();

    QPointer<OnboardingState> state_;
    int pageCount_;
    std::function<void()> onFinish_;
    HalvoraOnboardingShell* shell_ = nullptr;
};

}  // namespace zentrol
