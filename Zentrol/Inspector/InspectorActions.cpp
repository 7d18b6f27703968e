#include "Zentrol/Inspector/InspectorActions.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <csignal>

#include "Zentrol/App/ProcessMonitor.h"
#include "Zentrol/Inspector/InspectorTexts.h"
#include "Zentrol/Inspector/OffThread.h"
#include "core/common/AtomicFile.h"
#include "core/process/ProcessSafety.h"
#include "halvora/HalvoraScrollBars.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {

std::function<void(const std::string&)> DesktopActions::reveal = [](const std::string& path) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                               QStringLiteral("/org/freedesktop/FileManager1"),
                                               QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url.toString()} << QString();
    const auto reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ErrorMessage)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absolutePath()));
};

std::function<void(const std::string&)> DesktopActions::copy = [](const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
};

std::function<void(QWidget*, const std::string&, const std::string&)> DesktopActions::saveCSV =
    [](QWidget* parent, const std::string& fileName, const std::string& bytes) {
        const QString path = QFileDialog::getSaveFileName(parent, QString(), QString::fromStdString(fileName),
                                                          QStringLiteral("Comma-separated values (*.csv)"));
        if (path.isEmpty()) return;
        (void)AtomicFile::write(path.toStdString(), bytes);  // a failed write is dropped, as a cancel is
    };

// --- Alert -----------------------------------------------------------------

InspectorAlert::InspectorAlert(const QString& title, const QString& message, std::vector<Button> buttons, QWidget* parent)
    : QDialog(parent), title_(title), message_(message), buttons_(std::move(buttons))
{
    setWindowTitle(title);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(8);
    auto* heading = new InspectorText(title, HalvoraType::Style::headline);
    heading->setMaxLines(3);
    layout->addWidget(heading);
    if (!message.isEmpty()) {
        auto* body = new InspectorText(message, HalvoraType::Style::callout, InspectorStyle::textSecondary);
        body->setMaxLines(8);
        layout->addWidget(body);
    }
    layout->addSpacing(8);
    auto* row = rowLayout(8);
    row->addStretch(1);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto* button = new InspectorButton(buttons_[i].title, {},
                                           buttons_[i].destructive ? InspectorButton::Look::destructive
                                                                   : InspectorButton::Look::bordered);
        button->setObjectName(QStringLiteral("alertButton%1").arg(i));
        if (i + 1 == buttons_.size()) button->setFocus();
        connect(button, &QAbstractButton::clicked, this, [this, i] { press(static_cast<int>(i)); });
        row->addWidget(button);
    }
    layout->addLayout(row);
    setMinimumWidth(380);
    setMaximumWidth(460);
}

void InspectorAlert::press(int index)
{
    const auto action = buttons_[static_cast<size_t>(index)].action;
    accept();
    if (action) action();
}

void InspectorAlert::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), InspectorStyle::elevated(this));
}

// --- Quit watch ------------------------------------------------------------

QuitWatch::QuitWatch(PendingSignal request, SignalEnvironment environment, QWidget* dialogParent)
    : QObject(QCoreApplication::instance()), request_(std::move(request)), environment_(std::move(environment)),
      dialogParent_(dialogParent)
{
    QTimer::singleShot(pollMs, this, &QuitWatch::poll);
}

bool QuitWatch::appGone() const
{
    const auto identity = LiveProcessIdentity::read(request_.pid);
    return !identity || ProcessSafety::identityRefusal(true, request_.startTime, identity->startTime).has_value();
}

void QuitWatch::poll()
{
    elapsedMs_ += pollMs;
    if (appGone()) {
        if (request_.members.empty()) {
            deleteLater();
            return;
        }
        QTimer::singleShot(membersDelayMs, this, [this] {
            (void)SignalActions::signalMembers(request_.members, SIGTERM, environment_);
            deleteLater();
        });
        return;
    }
    if (elapsedMs_ >= deadlineMs) {
        offerForceQuit();
        return;
    }
    QTimer::singleShot(pollMs, this, &QuitWatch::poll);
}

void QuitWatch::offerForceQuit()
{
    if (appGone()) {
        deleteLater();
        return;
    }
    auto* alert = new InspectorAlert(
        QString::fromStdString("“" + request_.name + "” hasn’t quit"),
        QStringLiteral("It may be waiting for you to save a document. Force Quit stops it immediately, and unsaved "
                       "changes are lost."),
        {{QStringLiteral("Wait"), false, {}},
         {QStringLiteral("Force Quit"), true,
          [request = request_, environment = environment_] {
              // Only the process the user asked to quit, if it is still that one.
              const auto identity = LiveProcessIdentity::read(request.pid);
              if (!identity || ProcessSafety::identityRefusal(true, request.startTime, identity->startTime)) return;
              (void)environment.sendTo(SIGKILL, SignalTarget{request.pid, request.startTime, std::nullopt, std::nullopt});
              if (!request.members.empty()) (void)SignalActions::signalMembers(request.members, SIGKILL, environment);
          }}},
        dialogParent_ ? dialogParent_->window() : nullptr);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    deleteLater();
}

// --- Confirmation ----------------------------------------------------------

SignalConfirmation::SignalConfirmation(ProcessMonitor& monitor, QWidget* owner)
    : QObject(owner), monitor_(monitor), owner_(owner)
{
}

SignalEnvironment SignalConfirmation::environment() const
{
    SignalEnvironment env;
    env.currentUID = monitor_.currentUID();
    env.ownPID = monitor_.ownPID();
    ProcessMonitor* monitor = &monitor_;
    env.setSuspended = [monitor](bool pause, int32_t pid) { return monitor->setSuspended(pause, pid); };
    env.runningApp = [monitor](int32_t pid) -> std::optional<RunningApplication> {
        const auto& apps = monitor->runningApps();
        const auto it = apps.find(pid);
        if (it == apps.end()) return std::nullopt;
        return it->second;
    };
    env.applications = &monitor_.runningApplications();
    QPointer<QWidget> owner = owner_;
    if (hook_) hook_(env);
    // The watch keeps its own copy of the environment, without a watch of its own.
    auto base = env;
    base.watchQuit = nullptr;
    env.watchQuit = [base, owner](const PendingSignal& request, const RunningApplication&) {
        new QuitWatch(request, base, owner);
    };
    return env;
}

void SignalConfirmation::request(PendingSignal pending)
{
    if (dialog_) {
        dialog_->disconnect(this);
        dialog_->close();
        dialog_->deleteLater();
    }
    pending_ = std::move(pending);
    const auto& r = *pending_;
    dialog_ = new InspectorAlert(QString::fromStdString(r.title()), QString::fromStdString(r.message()),
                                 {{QStringLiteral("Cancel"), false, [this] { cancel(); }},
                                  {QString::fromStdString(r.confirmTitle()), r.isDestructive(), [this] { confirm(); }}},
                                 owner_ ? owner_->window() : nullptr);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the dialog any other way cancels the request.
    connect(dialog_, &QDialog::rejected, this, [this] { cancel(); });
    dialog_->open();
    emit changed();
}

void SignalConfirmation::confirm()
{
    if (!pending_) return;
    const PendingSignal request = *pending_;
    pending_.reset();
    if (dialog_) {
        dialog_->disconnect(this);
        dialog_->close();
    }
    error_ = SignalActions::perform(request, environment());
    emit changed();
    if (error_) showError();
}

void SignalConfirmation::cancel()
{
    if (!pending_) return;
    pending_.reset();
    emit changed();
}

void SignalConfirmation::showError()
{
    if (errorAlert_) errorAlert_->close();
    errorAlert_ = new InspectorAlert(QStringLiteral("Couldn't signal the process"), QString::fromStdString(*error_),
                                     {{QStringLiteral("OK"), false, [this] {
                                           error_.reset();
                                           emit changed();
                                       }}},
                                     owner_ ? owner_->window() : nullptr);
    errorAlert_->setAttribute(Qt::WA_DeleteOnClose);
    connect(errorAlert_, &QDialog::rejected, this, [this] {
        error_.reset();
        emit changed();
    });
    errorAlert_->open();
}

// --- Send Signal -----------------------------------------------------------

QMenu* makeSendSignalMenu(const ProcessRow& row, const ProcessMonitor& monitor, std::function<void(PendingSignal)> file,
                          QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("Send Signal"), parent);
    menu->setToolTipsVisible(true);
    const auto& s = row.sample;
    const auto refusal = processSignalRefusal(s.pid, s.name, s.uid, monitor.currentUID(), monitor.ownPID());
    const bool disabled = refusal.has_value() || s.pid < 1;
    menu->setEnabled(!disabled);
    menu->menuAction()->setEnabled(!disabled);
    const QString tip = QString::fromStdString(refusal.value_or("Send a Unix signal to this process"));
    menu->setToolTip(tip);
    menu->menuAction()->setToolTip(tip);
    const auto& profile = ProcessSignalProfile::current();
    for (const ProcessSignal signal : EnumCases<ProcessSignal>::all) {
        auto* action = menu->addAction(QString::fromStdString(std::string(title(signal)) + " (" +
                                                              std::string(shortName(signal)) + ")…"));
        action->setData(QString::fromUtf8(rawValue(signal).data(), static_cast<qsizetype>(rawValue(signal).size())));
        // A signal this system lacks stays listed, disabled, with the reason.
        if (auto reason = profile.unavailableReason(signal)) {
            action->setEnabled(false);
            action->setToolTip(QString::fromStdString(*reason));
            continue;
        }
        QObject::connect(action, &QAction::triggered, menu, [row, signal, file] {
            file(PendingSignal::forRow(row, PendingSignal::Kind::signal, signal));
        });
    }
    return menu;
}

InspectorMoreMenu::InspectorMoreMenu(ProcessMonitor& monitor, QWidget* parent)
    : InspectorButton({}, QStringLiteral("ellipsis.circle"), Look::borderless, parent), monitor_(monitor)
{
    setToolTip(QStringLiteral("More actions"));
    setAccessibleName(QStringLiteral("More actions"));
    connect(this, &QAbstractButton::clicked, this, [this] {
        QMenu* menu = buildMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(QPoint(0, height())));
    });
}

void InspectorMoreMenu::setProcess(const ProcessRow& row, std::optional<std::string> bundlePath)
{
    row_ = row;
    bundlePath_ = std::move(bundlePath);
}

QMenu* InspectorMoreMenu::buildMenu()
{
    auto* menu = new QMenu(this);
    menu->setToolTipsVisible(true);
    menu->addMenu(makeSendSignalMenu(row_, monitor_, [this](PendingSignal r) { emit fileRequest(std::move(r)); }, menu));
    if (bundlePath_) menu->addAction(QStringLiteral("Show Info.plist…"), this, [this] { emit showInfoPlist(); });
    return menu;
}

// --- Info.plist ------------------------------------------------------------

InfoPlistSheet::InfoPlistSheet(const QString& title, const QString& bundlePath, QWidget* parent)
    : QDialog(parent), bundlePath_(bundlePath)
{
    setWindowTitle(QStringLiteral("Info.plist"));
    setMinimumSize(560, 420);
    resize(640, 560);
    auto* layout = columnLayout(0);
    setLayout(layout);
    auto* header = rowLayout(8);
    header->setContentsMargins(12, 12, 12, 12);
    auto* titles = columnLayout(1);
    titles->addWidget(new InspectorText(QStringLiteral("Info.plist"), HalvoraType::Style::headline));
    auto* subtitle = new InspectorText(title, HalvoraType::Style::footnote, InspectorStyle::textSecondary);
    subtitle->setSingleLine(Qt::ElideMiddle);
    subtitle->setToolTip(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto* reveal = new InspectorButton(QStringLiteral("Reveal in Finder"));
    connect(reveal, &QAbstractButton::clicked, this,
            [this] { DesktopActions::reveal((bundlePath_ + QStringLiteral("/Contents/Info.plist")).toStdString()); });
    header->addWidget(reveal);
    auto* done = new InspectorButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("done"));
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    layout->addLayout(header);
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("divider"));
    layout->addWidget(divider);
    body_ = new QWidget;
    bodyLayout_ = columnLayout(0);
    body_->setLayout(bodyLayout_);
    layout->addWidget(body_, 1);
    showResult();
    runOffThread(
        this, [path = bundlePath_.toStdString()] { return InspectorTexts::plistText(path); },
        [this](std::optional<std::string> text) {
            text_ = std::move(text);
            loaded_ = true;
            showResult();
        });
}

QString InfoPlistSheet::bodyText() const
{
    if (text_) return QString::fromStdString(*text_);
    return loaded_ ? QStringLiteral("This bundle has no readable Info.plist.") : QStringLiteral("Loading…");
}

void InfoPlistSheet::showResult()
{
    clearLayout(bodyLayout_);
    if (!text_) {
        auto* line = new InspectorText(bodyText(), HalvoraType::Style::callout, InspectorStyle::textSecondary);
        line->setAlignment(Qt::AlignCenter);
        line->setSingleLine(Qt::ElideRight);
        bodyLayout_->addStretch(1);
        bodyLayout_->addWidget(line);
        bodyLayout_->addStretch(1);
        return;
    }
    auto* text = new InspectorValue(QString::fromStdString(*text_), HalvoraType::Style::monoSmall, 0);
    text->setObjectName(QStringLiteral("plistText"));
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text->document()->setDocumentMargin(12);
    halvoraScrollBars(text);
    bodyLayout_->addWidget(text);
}

void InfoPlistSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), InspectorStyle::surface(this));
    if (auto* divider = findChild<QWidget*>(QStringLiteral("divider")))
        p.fillRect(divider->geometry(), InspectorStyle::stroke(this));
}

}  // namespace zentrol
