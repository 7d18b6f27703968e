#include "Zentrol/Settings/SettingsWindow.h"

#include "Zentrol/Live/StoredDataNotices.h"
#include "Zentrol/Views/StoredDataBanner.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "Zentrol/Settings/SettingsPanes.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraScrollBars.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"
#include "halvora/HalvoraUpdateViews.h"
#include "halvora/HalvoraUpdater.h"

namespace zentrol {

namespace {

// A tab of the toolbar: its symbol above its title, a soft highlight when
// selected.
class SettingsTab : public QAbstractButton {
public:
    SettingsTab(const QString& title, const QString& symbol) : symbol_(symbol)
    {
        setText(title);
        setCheckable(true);
        setAutoExclusive(true);
        setFocusPolicy(Qt::TabFocus);
        setFont(HalvoraType::font(HalvoraType::Style::footnote));
        setAccessibleName(title);
    }
    QSize sizeHint() const override
    {
        const int text = QFontMetrics(font()).horizontalAdvance(text_()) + 16;
        return {std::max(58, text), 50};
    }

protected:
    QString text_() const { return text(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const HalvoraEnvironment env = HalvoraEnvironment::of(this);
        const bool dark = env.isDark();
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 16));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, -2), 7, 7);
        }
        const QColor ink = isChecked() ? env.tintColor() : HalvoraLabel::toneColor(HalvoraLabel::Tone::secondary, env);
        HalvoraSymbol::paint(p, symbol_, QRectF(width() / 2.0 - 11, 5, 22, 22), 17, ink);
        p.setPen(isChecked() ? HalvoraLabel::toneColor(HalvoraLabel::Tone::primary, env) : ink);
        p.setFont(font());
        p.drawText(QRectF(0, 29, width(), 16), Qt::AlignHCenter | Qt::AlignVCenter, text());
        if (hasFocus() && keyboardFocus_) {
            p.setPen(QPen(env.tintColor(), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 2, -1, -2), 7, 7);
        }
    }

    // The ring marks a tab reached from the keyboard; the focus the window
    // hands its first tab when it opens would read as a second selection.
    void focusInEvent(QFocusEvent* event) override
    {
        keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                         event->reason() == Qt::ShortcutFocusReason;
        QAbstractButton::focusInEvent(event);
    }

private:
    QString symbol_;
    bool keyboardFocus_ = false;
};

// The Updates tab: the updater's own section inside the form.
SettingsForm* updatesPane()
{
    auto* form = new SettingsForm;
    form->addSection()->addRow(new UpdatesSettingsView(HalvoraUpdater::shared()));
    return form;
}

// The toolbar's hairline and the window's background.
QColor toolbarLine(const QWidget* w)
{
    return HalvoraThemeColor::resolve(HalvoraThemeColor::Token::separator, w);
}

}  // namespace

SettingsWindow::SettingsWindow(SettingsContext& context, QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("zentrol-settings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(10, 0, 10, 8);
    bar->setSpacing(2);
    bar->addStretch(1);
    stack_ = new QStackedWidget;
    const struct {
        const char* title;
        const char* symbol;
        std::function<QWidget*()> make;
    } tabs[] = {
        {"General", "gearshape", [&] { return new GeneralSettingsView(context); }},
        {"Appearance", "paintpalette", [&] { return new AppearanceSettingsView(context); }},
        {"Menu Bar", "menubar.rectangle", [&] { return new MenuBarSettingsView(context); }},
        {"Alerts", "bell.badge", [&] { return new AlertSettingsView(context); }},
        {"History", "clock.arrow.circlepath", [&] { return new HistorySettingsView(context); }},
        {"Shortcuts", "command", [&] { return new ShortcutsSettingsView(context); }},
        {"Updates", "arrow.triangle.2.circlepath", [] { return updatesPane(); }},
    };
    for (const auto& tab : tabs) {
        auto* button = new SettingsTab(QString::fromLatin1(tab.title), QString::fromLatin1(tab.symbol));
        const int index = static_cast<int>(tabs_.size());
        connect(button, &QAbstractButton::clicked, this, [this, index] { select(static_cast<Tab>(index)); });
        bar->addWidget(button);
        tabs_.push_back(button);
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        QWidget* content = tab.make();
        content->setAutoFillBackground(false);
        scroll->setWidget(content);
        // A pane whose content grows or shrinks (a footer appears, a section
        // goes) takes the window's height with it.
        content->installEventFilter(this);
        halvoraScrollBars(scroll);
        stack_->addWidget(scroll);
        panes_.push_back(scroll);
    }
    bar->addStretch(1);
    column->addLayout(bar);
    auto* line = new QWidget;
    line->setFixedHeight(1);
    line->setObjectName(QStringLiteral("toolbarLine"));
    column->addWidget(line);
    // Said here too, where they were changed: settings it couldn't save, and
    // a settings file it couldn't read.
    notSaved_ = new StoredDataBanner(this);
    notSaved_->setObjectName(QStringLiteral("settingsNotSavedBanner"));
    StoredDataNotices& notices = StoredDataNotices::shared();
    const auto followNotices = [this, &notices] {
        QStringList sentences;
        for (const auto& notice : notices.posted())
            if (notice.subject == QLatin1String(StoredDataNotices::settingsNotSaved) ||
                notice.subject == QLatin1String(StoredDataNotices::settingsFile))
                sentences << notice.sentence;
        notSaved_->setSentences(sentences);
        fitHeight();
    };
    connect(&notices, &StoredDataNotices::changed, notSaved_, followNotices);
    auto* bannerRow = new QVBoxLayout;
    bannerRow->setContentsMargins(20, 16, 20, 0);  // as the panes inset their sections
    bannerRow->addWidget(notSaved_);
    column->addLayout(bannerRow);
    column->addWidget(stack_, 1);
    setFixedWidth(contentWidth);
    select(Tab::general);
    followNotices();
}

QWidget* SettingsWindow::pane(Tab tab) const { return panes_[static_cast<size_t>(tab)]->widget(); }

void SettingsWindow::select(Tab tab)
{
    selected_ = tab;
    const auto index = static_cast<size_t>(tab);
    static_cast<QAbstractButton*>(tabs_[index])->setChecked(true);
    stack_->setCurrentIndex(static_cast<int>(index));
    fitHeight();
}

void SettingsWindow::fitHeight()
{
    QWidget* content = pane(selected_);
    content->adjustSize();
    const int banner = notSaved_ && !notSaved_->isHidden() ? notSaved_->sizeHint().height() + 16 : 0;
    const int wanted = content->sizeHint().height() + 8 + 50 + 8 + 1 + 8 + banner;
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const int cap = screen ? screen->availableGeometry().height() - 80 : 900;
    setFixedHeight(std::clamp(wanted, 200, std::max(cap, 400)));
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && watched == pane(selected_) && !fitPending_) {
        // After the pane's layout has settled, so its size hint is the new one.
        fitPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            fitPending_ = false;
            fitHeight();
        }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoraThemeColor::resolve(HalvoraThemeColor::Token::background, this));
    if (auto* line = findChild<QWidget*>(QStringLiteral("toolbarLine")))
        p.fillRect(line->geometry(), toolbarLine(this));
}

}  // namespace zentrol
