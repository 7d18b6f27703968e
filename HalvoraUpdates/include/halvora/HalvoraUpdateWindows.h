#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "zentrol/platform/UpdateFramework.h"

class QVBoxLayout;
class QHBoxLayout;

namespace zentrol {

class HalvoraLabel;

// The update framework's own window, one for all its steps: checking, up to
// date, an update found (install, skip, later), downloading, ready to
// install, and errors. Each step replaces the last one's content.
class HalvoraUpdatePanel : public QWidget {
    Q_OBJECT
public:
    enum class Step { checking, upToDate, updateFound, downloading, readyToInstall, downloadedOnly, error };

    explicit HalvoraUpdatePanel(QString appName, QWidget* parent = nullptr);

    void showChecking();
    void showUpToDate(const QString& currentVersion);
    void showUpdateFound(const UpdateItem& item, const QString& currentVersion, std::function<void(UpdateChoice)> reply);
    void showDownloading(const UpdateItem& item);
    void showReadyToInstall(const UpdateItem& item);
    // Downloaded and verified, but not installed by itself: why, and where the archive is.
    void showDownloadedOnly(const UpdateItem& item, const QString& archivePath, const QString& reason);
    void showError(const QString& message);

    Step step() const { return step_; }
    QString titleText() const;
    QString messageText() const;

signals:
    // The user is done with the window (OK, Cancel, or a choice made).
    void closeRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void set(Step step, const QString& title, const QString& message);
    void addButton(const QString& title, bool primary, std::function<void()> action);

    QString appName_;
    Step step_ = Step::checking;
    HalvoraLabel* title_ = nullptr;
    HalvoraLabel* message_ = nullptr;
    QWidget* progress_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
};

// The framework's windows: one panel in a small window of its own, shown
// and raised at each step, closed when the session ends.
class HalvoraUpdateWindows final : public UpdateWindows {
public:
    explicit HalvoraUpdateWindows(QString appName);
    ~HalvoraUpdateWindows() override;

    // The registered app's name.
    static QString appName();

    void showChecking() override;
    void showUpToDate(const std::string& currentDisplayVersion) override;
    void showUpdateFound(const UpdateItem& item, const std::string& currentDisplayVersion,
                         std::function<void(UpdateChoice)> reply) override;
    void showDownloading(const UpdateItem& item) override;
    void showReadyToInstall(const UpdateItem& item, const std::string& stagedPath) override;
    void showDownloadedOnly(const UpdateItem& item, const std::string& stagedPath, const std::string& reason) override;
    void showError(const std::string& message) override;
    void dismiss() override;

    HalvoraUpdatePanel* panel() const { return panel_; }

private:
    HalvoraUpdatePanel* present();

    QString appName_;
    QPointer<HalvoraUpdatePanel> panel_;
};

}  // namespace zentrol
