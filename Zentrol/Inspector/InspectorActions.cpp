#include "Zentrol/Inspector/InspectorActions.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <csignal>

#include "Zentrol/Live/ProcessMonitor.h"
#include "Zentrol/Inspector/InspectorTexts.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "Zentrol/Common/FileManagerReveal.h"
#include "Zentrol/Common/OffThread.h"
#include "core/common/AtomicFile.h"
#include "core/process/ProcessSafety.h"
#include "halvora/HalvoraScrollBars.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {

std::function<void(const std::string&)> DesktopActions::reveal = [](const std::string& path) {
    revealInFileManager(path);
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

// --- Send Signal -----------------------------------------------------------

QMenu* makeSendSignalMenu(const ProcessRow& row, const ProcessMonitor& monitor, std::function<void(PendingSignal)> file,
                          QWidget* parent)
{
    auto* menu = new QMenu(QStringLiteral("Send Signal"), parent);
    menu->setToolTipsVisible(true);
    const auto& s = row.sample;
    const auto refusal = processSignalRefusal(s.pid, s.name, ProcessSafety::runs(s.kernelThread), s.uid,
                                              monitor.currentUID(), monitor.ownPID());
    const bool disabled = refusal.has_value() || s.pid < 1;
    menu->setEnabled(!disabled);
    menu->menuAction()->setEnabled(!disabled);
    const QString tip = QString::fromStdString(refusal.value_or("Send a Unix signal to this process"));
    menu->setToolTip(tip);
    menu->menuAction()->setToolTip(tip);
    const auto& profile = ProcessSignalProfile::current();
    for (const ProcessSignal signal : EnumCases<ProcessSignal>::all) {
        auto* action = menu->addAction(QString::fromStdString(entryTitle(signal)));
        action->setData(QString::fromUtf8(rawValue(signal).data(), static_cast<qsizetype>(rawValue(signal).size())));
        // A signal this system lacks stays listed, disabled, with the reason.
        if (auto reason = profile.unavailableReason(signal)) {
            action->setEnabled(false);
            action->setToolTip(QString::fromStdString(*reason));
            continue;
        }
        // The process the menu opened on, whatever the inspector shows later.
        QObject::connect(action, &QAction::triggered, menu, [target = shownTarget(monitor, row), signal, file] {
            file(target.request(PendingSignal::Kind::signal, signal));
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
    // The window keeps the menu: the inspector rebuilds this button when the
    // process it shows changes state, and the menu stays open over that.
    auto* menu = new QMenu(window());
    menu->setToolTipsVisible(true);
    QPointer<InspectorMoreMenu> self(this);
    auto file = [self, file = file_](PendingSignal r) {
        if (file) file(std::move(r));
        else if (self) emit self->fileRequest(std::move(r));
    };
    menu->addMenu(makeSendSignalMenu(row_, monitor_, file, menu));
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
    auto* reveal = new InspectorButton(QStringLiteral("Reveal in File Manager"));
    connect(reveal, &QAbstractButton::clicked, this,
            [this] { DesktopActions::reveal((bundlePath_ + QStringLiteral("/Contents/Info.plist")).toStdString()); });
    header->addWidget(reveal);
    auto* done = new InspectorButton(QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("done"));
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(done);
    done_ = done;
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
    clearInspectorLayout(bodyLayout_);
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

void InfoPlistSheet::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        done_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void InfoPlistSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), InspectorStyle::surface(this));
    if (auto* divider = findChild<QWidget*>(QStringLiteral("divider")))
        p.fillRect(divider->geometry(), InspectorStyle::stroke(this));
}

}  // namespace zentrol
