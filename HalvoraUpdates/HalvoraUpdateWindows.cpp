#include "halvora/HalvoraUpdateWindows.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

#include "halvora/HalvoraAppIcon.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraLinks.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraThemed.h"

namespace zentrol {

namespace {

using Token = HalvoraThemeColor::Token;

class IconView : public QWidget {
public:
    IconView() { setFixedSize(64, 64); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawPixmap(QPointF(0, 0), HalvoraAppIcon::pixmap(64, devicePixelRatioF()));
    }
};

// A thin bar with a segment sweeping across it: work of unknown length.
class BusyBar : public QWidget {
public:
    BusyBar()
    {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        clock_.start();
        connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer_.start(16);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        QColor track = HalvoraThemeColor::resolve(Token::text, this);
        track.setAlphaF(0.1f);
        p.setBrush(track);
        p.drawRoundedRect(QRectF(rect()), 2, 2);
        const qreal phase = std::fmod(static_cast<qreal>(clock_.elapsed()) / 1400.0, 1.0);
        const qreal w = width() * 0.3;
        const qreal x = -w + (width() + w) * phase;
        p.setClipRect(rect());
        p.setBrush(HalvoraThemeColor::resolve(Token::accent, this));
        p.drawRoundedRect(QRectF(x, 0, w, height()), 2, 2);
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
};

HalvoraLabel* label(const QFont& font, Token token)
{
    auto* l = new HalvoraLabel(QString(), font);
    l->setColor([l, token](const HalvoraEnvironment&) { return HalvoraThemeColor::resolve(token, l); });
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWrapWidth(360);
    return l;
}

}  // namespace

// MARK: - Panel

HalvoraUpdatePanel::HalvoraUpdatePanel(QString appName, QWidget* parent) : QWidget(parent), appName_(std::move(appName))
{
    setFixedWidth(480);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 16);
    outer->setSpacing(16);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(new IconView, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    title_ = label(HalvoraLabel::systemFont(14, QFont::DemiBold), Token::text);
    message_ = label(HalvoraLabel::systemFont(12), Token::textSecondary);
    column->addWidget(title_);
    column->addWidget(message_);
    progress_ = new BusyBar;
    column->addSpacing(4);
    column->addWidget(progress_);
    column->addStretch(1);
    row->addLayout(column, 1);
    outer->addLayout(row);
    // The buttons span the window: a choice that sets the update aside on
    // the leading edge, the others trailing.
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(8);
    outer->addLayout(buttons_);
}

QString HalvoraUpdatePanel::titleText() const { return title_->text(); }
QString HalvoraUpdatePanel::messageText() const { return message_->text(); }

void HalvoraUpdatePanel::set(Step step, const QString& title, const QString& message)
{
    step_ = step;
    title_->setText(title);
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
    progress_->setVisible(step == Step::checking || step == Step::downloading);
    while (QLayoutItem* item = buttons_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    adjustSize();
}

void HalvoraUpdatePanel::addButton(const QString& title, bool primary, std::function<void()> action)
{
    // The first button that is not "Skip This Version" starts the trailing group.
    if (buttons_->count() == 0 && title != QLatin1String("Skip This Version")) buttons_->addStretch(1);
    auto* button = new HalvoraButton(title, primary ? HalvoraButton::Kind::prominent : HalvoraButton::Kind::quiet);
    connect(button, &QAbstractButton::clicked, this, std::move(action));
    buttons_->addWidget(button);
    adjustSize();
}

void HalvoraUpdatePanel::showChecking()
{
    set(Step::checking, QStringLiteral("Checking for updates…"), QString());
    addButton(QStringLiteral("Cancel"), false, [this] { emit closeRequested(); });
}

void HalvoraUpdatePanel::showUpToDate(const QString& currentVersion)
{
    set(Step::upToDate, QStringLiteral("You’re up to date!"),
        appName_ + QStringLiteral(" ") + currentVersion + QStringLiteral(" is the newest version available."));
    addButton(QStringLiteral("OK"), true, [this] { emit closeRequested(); });
}

void HalvoraUpdatePanel::showUpdateFound(const UpdateItem& item, const QString& currentVersion,
                                         std::function<void(UpdateChoice)> reply)
{
    const QString version = QString::fromStdString(item.displayVersion);
    set(Step::updateFound, QStringLiteral("A new version of ") + appName_ + QStringLiteral(" is available"),
        appName_ + QStringLiteral(" ") + version + QStringLiteral(" is ready — you have ") + currentVersion +
            QStringLiteral(". It is installed only after its signature checks out."));
    auto answer = [this, reply](UpdateChoice choice) {
        if (reply) reply(choice);
    };
    addButton(QStringLiteral("Skip This Version"), false, [answer] { answer(UpdateChoice::skipThisVersion); });
    buttons_->addStretch(1);
    addButton(QStringLiteral("Remind Me Later"), false, [answer] { answer(UpdateChoice::remindLater); });
    addButton(QStringLiteral("Install Update"), true, [answer] { answer(UpdateChoice::install); });
}

void HalvoraUpdatePanel::showDownloading(const UpdateItem& item)
{
    set(Step::downloading,
        QStringLiteral("Downloading ") + appName_ + QStringLiteral(" ") + QString::fromStdString(item.displayVersion) +
            QStringLiteral("…"),
        QStringLiteral("The download is checked against the app’s signing key before anything is installed."));
}

void HalvoraUpdatePanel::showReadyToInstall(const UpdateItem& item)
{
    set(Step::readyToInstall, QStringLiteral("Ready to install"),
        appName_ + QStringLiteral(" ") + QString::fromStdString(item.displayVersion) +
            QStringLiteral(" has been downloaded and verified. It’s installed the next time ") + appName_ +
            QStringLiteral(" starts."));
    addButton(QStringLiteral("OK"), true, [this] { emit closeRequested(); });
}

void HalvoraUpdatePanel::showDownloadedOnly(const UpdateItem& item, const QString& archivePath, const QString& reason)
{
    set(Step::downloadedOnly, QStringLiteral("Downloaded, not installed"),
        appName_ + QStringLiteral(" ") + QString::fromStdString(item.displayVersion) +
            QStringLiteral(" has been downloaded and verified. ") + reason + QStringLiteral(" The archive is in “") +
            archivePath + QStringLiteral("”."));
    const QString folder = QFileInfo(archivePath).absolutePath();
    addButton(QStringLiteral("Show in Folder"), false,
              [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); });
    addButton(QStringLiteral("OK"), true, [this] { emit closeRequested(); });
}

void HalvoraUpdatePanel::showError(const QString& message)
{
    set(Step::error, QStringLiteral("Update error"), message);
    addButton(QStringLiteral("OK"), true, [this] { emit closeRequested(); });
}

void HalvoraUpdatePanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoraThemeColor::resolve(Token::background, this));
}

// MARK: - Windows

HalvoraUpdateWindows::HalvoraUpdateWindows(QString appName) : appName_(std::move(appName)) {}

HalvoraUpdateWindows::~HalvoraUpdateWindows() { delete panel_; }

QString HalvoraUpdateWindows::appName() { return HalvoraAppIdentity::current().name; }

HalvoraUpdatePanel* HalvoraUpdateWindows::present()
{
    if (!panel_) {
        panel_ = new HalvoraUpdatePanel(appName_);
        panel_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        panel_->setWindowTitle(QStringLiteral("Software Update"));
        panel_->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(panel_, &HalvoraUpdatePanel::closeRequested, panel_, &QWidget::close);
        halvoraThemedIfEnabled(panel_);
    }
    return panel_;
}

void HalvoraUpdateWindows::showChecking()
{
    HalvoraUpdatePanel* panel = present();
    panel->showChecking();
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void HalvoraUpdateWindows::showUpToDate(const std::string& currentDisplayVersion)
{
    HalvoraUpdatePanel* panel = present();
    panel->showUpToDate(QString::fromStdString(currentDisplayVersion));
    panel->show();
    panel->raise();
}

void HalvoraUpdateWindows::showUpdateFound(const UpdateItem& item, const std::string& currentDisplayVersion,
                                           std::function<void(UpdateChoice)> reply)
{
    HalvoraUpdatePanel* panel = present();
    panel->showUpdateFound(item, QString::fromStdString(currentDisplayVersion), std::move(reply));
    panel->show();
    panel->raise();
    panel->activateWindow();
}

void HalvoraUpdateWindows::showDownloading(const UpdateItem& item)
{
    HalvoraUpdatePanel* panel = present();
    panel->showDownloading(item);
    panel->show();
}

void HalvoraUpdateWindows::showReadyToInstall(const UpdateItem& item, const std::string&)
{
    HalvoraUpdatePanel* panel = present();
    panel->showReadyToInstall(item);
    panel->show();
    panel->raise();
}

void HalvoraUpdateWindows::showDownloadedOnly(const UpdateItem& item, const std::string& stagedPath,
                                              const std::string& reason)
{
    HalvoraUpdatePanel* panel = present();
    panel->showDownloadedOnly(item, QString::fromStdString(stagedPath), QString::fromStdString(reason));
    panel->show();
    panel->raise();
}

void HalvoraUpdateWindows::showError(const std::string& message)
{
    HalvoraUpdatePanel* panel = present();
    panel->showError(QString::fromStdString(message));
    panel->show();
    panel->raise();
}

void HalvoraUpdateWindows::dismiss()
{
    if (panel_) panel_->close();
}

}  // namespace zentrol
