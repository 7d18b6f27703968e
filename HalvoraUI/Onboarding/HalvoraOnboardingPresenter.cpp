#include "halvora/HalvoraOnboardingPresenter.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "halvora/HalvoraThemed.h"
#include "halvora/SoftSegmented.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

// MARK: - Presenter

HalvoraOnboardingPresenter::HalvoraOnboardingPresenter(SettingsStore& settings, QString defaultsKey, QString title,
                                                       QSize size, MakeView makeView, QObject* parent)
    : QObject(parent),
      settings_(settings),
      defaultsKey_(std::move(defaultsKey)),
      title_(std::move(title)),
      size_(size),
      makeView_(std::move(makeView))
{
}

HalvoraOnboardingPresenter::~HalvoraOnboardingPresenter() { delete window_; }

bool HalvoraOnboardingPresenter::hasBeenShown() const
{
    return settings_.boolValue(defaultsKey_.toStdString());
}

void HalvoraOnboardingPresenter::showIfNeeded()
{
    if (!hasBeenShown()) show();
}

void HalvoraOnboardingPresenter::showOnFirstLaunch(double delaySeconds)
{
    if (hasBeenShown()) return;
    QTimer::singleShot(static_cast<int>(delaySeconds * 1000), this, [this] { showIfNeeded(); });
}

void HalvoraOnboardingPresenter::show()
{
    (void)settings_.setBool(defaultsKey_.toStdString(), true);
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
        return;
    }
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                            Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    window->setWindowTitle(title_);
    window->setFixedSize(size_);
    window->installEventFilter(this);
    const QPointer<QWidget> weak(window);
    QWidget* content = makeView_ ? makeView_([weak] {
        if (weak) weak->close();
    })
                                 : nullptr;
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) layout->addWidget(content);
    halvoraThemedIfEnabled(window);
    window->setFixedSize(size_);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(size_.width() / 2, size_.height() / 2));
    }
    window_ = window;
    window->show();
    window->raise();
    window->activateWindow();
}

bool HalvoraOnboardingPresenter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == window_) windowWillClose();
    return QObject::eventFilter(watched, event);
}

void HalvoraOnboardingPresenter::windowWillClose()
{
    // After the close finishes: drop the window with its views, so the next
    // show() builds a new one.
    const QPointer<HalvoraOnboardingPresenter> self(this);
    const QPointer<QWidget> closing(window_);
    QTimer::singleShot(0, this, [self, closing] {
        if (closing) closing->deleteLater();
        if (self && self->window_ == closing) self->window_ = nullptr;
    });
}

// MARK: - Key monitor

namespace {

bool takesArrows(const QWidget* w)
{
    return qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const SoftSegmented*>(w);
}

bool editsText(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) ||
           (qobject_cast<const QAbstractSpinBox*>(w) != nullptr);
}

}  // namespace

HalvoraOnboardingKeyMonitor::HalvoraOnboardingKeyMonitor(QWidget* view) : QObject(view), view_(view)
{
    setObjectName(QStringLiteral("halvoraOnboardingKeys"));
    qApp->installEventFilter(this);
}

HalvoraOnboardingKeyMonitor::~HalvoraOnboardingKeyMonitor()
{
    if (qApp) qApp->removeEventFilter(this);
}

HalvoraOnboardingKeyMonitor* HalvoraOnboardingKeyMonitor::attach(QWidget* view, int64_t page, int64_t pageCount,
                                                                 bool isEnabled, bool escapeDismisses, Perform perform)
{
    auto* monitor =
        view->findChild<HalvoraOnboardingKeyMonitor*>(QStringLiteral("halvoraOnboardingKeys"), Qt::FindDirectChildrenOnly);
    if (!monitor) monitor = new HalvoraOnboardingKeyMonitor(view);
    monitor->pager_ = HalvoraOnboardingPager(pageCount, page);
    monitor->isEnabled_ = isEnabled;
    monitor->escapeDismisses_ = escapeDismisses;
    monitor->perform_ = std::move(perform);
    return monitor;
}

bool HalvoraOnboardingKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && handle(watched, static_cast<QKeyEvent&>(*event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool HalvoraOnboardingKeyMonitor::handle(QObject* receiver, const QKeyEvent& event)
{
    using Action = HalvoraOnboardingPager::Action;
    if (!isEnabled_) return false;
    if (!view_ || !receiver || !receiver->isWidgetType()) return false;
    QWidget* window = view_->window();
    const auto* target = static_cast<QWidget*>(receiver);
    if (!window || target->window() != window || QApplication::activeWindow() != window) return false;
    // A dialog over the window keeps its keys.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) return false;
    constexpr Qt::KeyboardModifiers held = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (event.modifiers() & held) return false;

    Action action = Action::none;
    switch (event.key()) {
    case Qt::Key_Escape:
        if (!escapeDismisses_) return false;
        action = Action::dismiss;
        break;
    case Qt::Key_Left: action = Action::back; break;
    case Qt::Key_Right: action = Action::next; break;
    default: return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    if (action != Action::dismiss && focus && takesArrows(focus)) return false;
    if (focus && editsText(focus)) return false;
    if (action == Action::back && pager_.page == 0) return false;
    if (action == Action::next && pager_.page == pager_.pageCount - 1) return false;
    if (!perform_) return false;
    perform_(action);
    return true;
}

}  // namespace zentrol
