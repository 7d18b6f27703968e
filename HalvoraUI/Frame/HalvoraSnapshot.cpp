#include "halvora/HalvoraSnapshot.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>

#include "halvora/HalvoraTheme.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraThemeStore.h"
#include "platform/linux/PlistSettingsStore.h"
#include "platform/sim/InMemorySettingsStore.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

// MARK: - Window

SnapshotWindow::SnapshotWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    keepActiveLook();
}

bool SnapshotWindow::event(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::WindowDeactivate) keepActiveLook();
    return QWidget::event(event);
}

// Qt draws an inactive window from the palette's inactive group: make it the
// active one, so the window always looks key and main.
void SnapshotWindow::keepActiveLook()
{
    QPalette p = palette();
    bool changed = false;
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = static_cast<QPalette::ColorRole>(role);
        if (p.color(QPalette::Inactive, r) != p.color(QPalette::Active, r)) {
            p.setColor(QPalette::Inactive, r, p.color(QPalette::Active, r));
            changed = true;
        }
    }
    if (changed) setPalette(p);
}

namespace HalvoraSnapshot {

namespace {

SettingsStore*& chosenSettings()
{
    static SettingsStore* settings = nullptr;
    return settings;
}

// The settings as they are now: the app's, or the process's arguments.
template <class F>
auto withSettings(F read)
{
    if (SettingsStore* s = chosenSettings()) return read(*s);
    std::vector<std::string> arguments;
    if (QCoreApplication::instance())
        for (const QString& a : QCoreApplication::arguments().mid(1)) arguments.push_back(a.toStdString());
    InMemorySettingsStore fromArguments(PlistSettingsStore::parseLaunchArguments(arguments));
    return read(fromArguments);
}

void runFor(double seconds)
{
    QElapsedTimer clock;
    clock.start();
    const auto ms = static_cast<qint64>(seconds * 1000);
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(std::max<qint64>(1, ms - clock.elapsed())));
    }
}

void hideScrollers(QWidget* root)
{
    for (QAbstractScrollArea* area : root->findChildren<QAbstractScrollArea*>()) {
        area->verticalScrollBar()->setVisible(false);
        area->horizontalScrollBar()->setVisible(false);
    }
}

// The view centred in exactly `size`, on the window background.
class Root : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, this));
    }
};

}  // namespace

void useSettings(SettingsStore* settings) { chosenSettings() = settings; }

bool isRequested(const QStringList& arguments) { return arguments.contains(QStringLiteral("-HalvoraSnapshots")); }

std::optional<QString> requestedDirectory()
{
    return withSettings([](const SettingsStore& s) -> std::optional<QString> {
        const auto path = s.stringValue("HalvoraSnapshots");
        if (!path || path->empty()) return std::nullopt;
        return QString::fromStdString(*path);
    });
}

std::optional<QStringList> onlyFilter()
{
    return withSettings([](const SettingsStore& s) -> std::optional<QStringList> {
        const auto raw = s.stringValue("HalvoraSnapshotsOnly");
        if (!raw) return std::nullopt;
        QStringList entries;
        for (QString piece : QString::fromStdString(*raw).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Spaces and tabs only: a newline stays part of the entry.
            while (!piece.isEmpty() && (piece.front() == QLatin1Char(' ') || piece.front() == QLatin1Char('\t')))
                piece.remove(0, 1);
            while (!piece.isEmpty() && (piece.back() == QLatin1Char(' ') || piece.back() == QLatin1Char('\t')))
                piece.chop(1);
            if (!piece.isEmpty()) entries << piece;
        }
        return entries;
    });
}

bool wants(const QString& name)
{
    const auto filter = onlyFilter();
    if (!filter || filter->isEmpty()) return true;
    QString base = name;
    if (base.endsWith(QLatin1String("-light"))) base.chop(6);
    if (base.endsWith(QLatin1String("-dark"))) base.chop(5);
    for (const QString& entry : *filter) {
        if (entry.endsWith(QLatin1Char('*'))) {
            if (base.startsWith(entry.left(entry.size() - 1))) return true;
        } else if (entry == base) {
            return true;
        }
    }
    return false;
}

namespace {

bool renderInTheme(const ViewFactory& view, QSize size, const QString& file, HalvoraColorScheme scheme,
                   const std::optional<QString>& title, double settleSeconds, const std::optional<std::string>& themeID)
{
    if (!wants(QFileInfo(file).completeBaseName())) return false;
    const bool active = withSettings([](const SettingsStore& s) { return s.boolValue("HalvoraSnapshotsActive"); });

    SnapshotWindow window;
    window.setWindowTitle(title.value_or(QString()));
    HalvoraEnvironment::modify(&window, [&](HalvoraEnvironmentOverrides& o) {
        o.colorScheme = scheme;
        if (themeID) o.themeID = *themeID;
    });
    auto* root = new Root;
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    if (QWidget* content = view ? view() : nullptr) layout->addWidget(content, 0, Qt::AlignCenter);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(root);
    window.setFixedSize(size);
    // Out of the way: behind everything, near the screen's corner.
    window.setWindowFlag(Qt::WindowStaysOnBottomHint);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->geometry().topLeft() + QPoint(40, 40));
    if (active && QApplication::activeWindow() == nullptr) window.setAttribute(Qt::WA_ShowWithoutActivating, false);
    window.show();
    if (active) {
        window.raise();
        window.activateWindow();
    }
    layout->activate();
    runFor(settleSeconds);
    layout->activate();
    hideScrollers(&window);
    window.repaint();
    runFor(0.1);

    // No window-server capture here: the window's own rendering is the image.
    const bool windowServer = false;
    if (qEnvironmentVariableIsSet("HALVORA_SNAPSHOT_DEBUG")) {
        std::fprintf(stderr, "snapshot %s: active=%s windowserver=%s\n", QFileInfo(file).fileName().toUtf8().constData(),
                     QApplication::activeWindow() == &window ? "true" : "false", windowServer ? "true" : "false");
    }
    const QImage image = window.grab().toImage();
    bool written = false;
    if (!image.isNull() && QDir().mkpath(QFileInfo(file).absolutePath())) {
        QImageWriter writer(file, "png");
        written = writer.write(image);
    }
    window.hide();
    window.close();
    return written;
}

}  // namespace

bool render(const ViewFactory& view, QSize size, const QString& file, HalvoraColorScheme scheme,
            const std::optional<QString>& title, double settleSeconds)
{
    return renderInTheme(view, size, file, scheme, title, settleSeconds, std::nullopt);
}

void renderBoth(const ViewFactory& view, QSize size, const QString& name, const QString& directory,
                const std::optional<QString>& title)
{
    const QDir dir(directory);
    (void)render(view, size, dir.filePath(name + QStringLiteral("-light.png")), HalvoraColorScheme::light, title, 0.6);
    (void)render(view, size, dir.filePath(name + QStringLiteral("-dark.png")), HalvoraColorScheme::dark, title, 0.6);
}

void renderThemed(const ViewFactory& view, QSize size, const QString& name, const QString& themeID,
                  const QString& directory, const std::optional<QString>& title)
{
    const HalvoraTheme& theme = HalvoraTheme::theme(themeID.toStdString());
    HalvoraThemeStore::registerTheme(theme);
    const HalvoraColorScheme scheme = theme.light() ? HalvoraColorScheme::light : HalvoraColorScheme::dark;
    (void)renderInTheme(view, size, QDir(directory).filePath(name + QStringLiteral(".png")), scheme, title, 0.6,
                        theme.id());
    // Back to the theme the user chose.
    HalvoraThemeStore::registerTheme(HalvoraTheme::theme(HalvoraThemeStore::shared().themeID()));
}

void finish() { QCoreApplication::quit(); }

int renderRequested(const std::vector<View>& views)
{
    const auto directory = requestedDirectory();
    if (!directory) return -1;
    int written = 0;
    const QDir dir(*directory);
    for (const View& v : views) {
        for (const auto& [suffix, scheme] : {std::pair{QStringLiteral("-light.png"), HalvoraColorScheme::light},
                                             std::pair{QStringLiteral("-dark.png"), HalvoraColorScheme::dark}}) {
            if (render(v.make, v.size, dir.filePath(v.name + suffix), scheme, v.title, 0.6)) ++written;
        }
    }
    return written;
}

}  // namespace HalvoraSnapshot

}  // namespace zentrol
