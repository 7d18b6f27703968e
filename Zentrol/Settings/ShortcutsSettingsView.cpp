#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QPushButton>

#include "Zentrol/Live/GlobalShortcuts.h"
#include "Zentrol/Settings/SettingsPanes.h"
#include "Zentrol/Live/ShortcutBindings.h"
#include "core/common/SettingsKeys.h"
#include "halvora/HalvoraButton.h"
#include "halvora/HalvoraContrast.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"
#include "zentrol/platform/SettingsStore.h"

namespace zentrol {

namespace {

// One global shortcut: shows the recorded keys; a click starts recording,
// the next combination with a modifier is stored, Escape cancels,
// Backspace or Delete clears.
class ShortcutRecorder : public QWidget {
public:
    ShortcutRecorder(SettingsStore& settings, std::string name)
        : settings_(settings), key_(GlobalShortcutBindings::settingsKey(name))
    {
        setFocusPolicy(Qt::StrongFocus);
        setFixedSize(150, 24);
        setFont(HalvoraType::font(HalvoraType::Style::body));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = HalvoraEnvironment::of(this).isDark();
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Waiting for a shortcut, its edge still reads on the card (3:1).
        p.setPen(QPen(recording_ ? HalvoraEnvironment::of(this).tintColor() : HalvoraContrast::controlEdge(this),
                      recording_ ? 1.5 : 1));
        const QColor fill = dark ? QColor(255, 255, 255, 20) : QColor(255, 255, 255);
        p.setBrush(fill);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const auto stored = settings_.stringValue(key_);
        QString text = recording_ ? QStringLiteral("Type shortcut")
                       : stored   ? QKeySequence(QString::fromStdString(*stored)).toString(QKeySequence::NativeText)
                                  : QStringLiteral("Record Shortcut");
        // On the field's own fill, which is lighter than the card in dark.
        const QColor behind = HalvoraContrast::over(HalvoraThemeColor::resolve(HalvoraThemeColor::Token::surface, this), fill);
        p.setPen(HalvoraContrast::readable(
            HalvoraLabel::toneColor(stored && !recording_ ? HalvoraLabel::Tone::primary : HalvoraLabel::Tone::secondary,
                                    HalvoraEnvironment::of(this)),
            behind, HalvoraContrast::text * HalvoraContrast::smallTextMargin));
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter, text);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        recording_ = true;
        setFocus();
        update();
    }
    void focusOutEvent(QFocusEvent*) override
    {
        recording_ = false;
        update();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!recording_) {
            if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return) {
                recording_ = true;
                update();
                return;
            }
            return QWidget::keyPressEvent(event);
        }
        const int key = event->key();
        if (key == Qt::Key_Escape) {
            recording_ = false;
        } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
            (void)settings_.remove(key_);
            recording_ = false;
        } else if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta &&
                   (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            const QKeySequence sequence(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(key)));
            (void)settings_.setString(key_, sequence.toString(QKeySequence::PortableText).toStdString());
            recording_ = false;
        }
        update();
    }

private:
    SettingsStore& settings_;
    std::string key_;
    bool recording_ = false;
};

}  // namespace

QuitAllowList ShortcutsSettingsView::load(const SettingsStore& settings)
{
    return QuitAllowList::decode(settings.dataValue(SettingsKeys::quitAllowList));
}

void ShortcutsSettingsView::save(SettingsStore& settings, const QuitAllowList& list)
{
    if (const auto data = list.encoded()) (void)settings.setData(SettingsKeys::quitAllowList, *data);
}

ShortcutsSettingsView::ShortcutsSettingsView(SettingsContext& context, QWidget* parent)
    : SettingsForm(parent), context_(context), allowList_(load(context.settings))
{
    auto* keys = addSection(QStringLiteral("Keyboard Shortcuts"));
    const std::pair<const char*, const char*> shortcuts[] = {
        {"Show or hide Zentrol", GlobalShortcuts::toggleWindow},
        {"Command palette", GlobalShortcuts::palette},
        {"Menu bar dropdown", GlobalShortcuts::dropdown},
    };
    for (const auto& [label, name] : shortcuts) {
        auto* recorder = new ShortcutRecorder(context_.settings, name);
        recorder->setAccessibleName(QString::fromLatin1(label));
        // The recorder's line, and under it why the shortcut isn't bound.
        auto* row = new QWidget;
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 6, 0, 6);
        column->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->setSpacing(12);
        line->addWidget(settingsBodyText(QString::fromLatin1(label)));
        line->addStretch(1);
        line->addWidget(recorder);
        column->addLayout(line);
        auto* error = settingsErrorText({});
        column->addWidget(error);
        keys->addRow(row);
        shortcutErrors_.emplace_back(name, error);
    }
    if (context_.shortcuts)
        connect(context_.shortcuts, &GlobalShortcutBindings::changed, this, &ShortcutsSettingsView::syncErrors);
    syncErrors();
    keys->setFooter(QStringLiteral("Work from any app. The palette opens over full-screen apps; Esc closes it."));

    list_ = addSection(QStringLiteral("Quit Without Asking"));
    list_->setFooter(QStringLiteral("The Quit App shortcut asks first for every other app."));
    newApp_ = new SettingsTextField(QStringLiteral("App name, e.g. Slack"));
    newApp_->setAccessibleName(QStringLiteral("App name"));
    add_ = new HalvoraButton(QStringLiteral("Add"));
    connect(newApp_, &QLineEdit::textChanged, this, [this](const QString& text) {
        add_->setEnabled(!text.trimmed().isEmpty());
    });
    connect(newApp_, &QLineEdit::returnPressed, this, &ShortcutsSettingsView::addApp);
    connect(add_, &QAbstractButton::clicked, this, &ShortcutsSettingsView::addApp);
    add_->setEnabled(false);
    syncList();
}

HalvoraLabel* ShortcutsSettingsView::shortcutError(const std::string& name) const
{
    for (const auto& [shortcut, label] : shortcutErrors_)
        if (shortcut == name) return label;
    return nullptr;
}

void ShortcutsSettingsView::syncErrors()
{
    for (const auto& [name, label] : shortcutErrors_) {
        const auto error = context_.shortcuts ? context_.shortcuts->error(name) : std::nullopt;
        label->setText(error ? QString::fromStdString(*error) : QString());
        label->setVisible(error.has_value());
    }
}

void ShortcutsSettingsView::addApp()
{
    const QString name = newApp_->text().trimmed();
    if (name.isEmpty()) return;
    allowList_.add(name.toStdString());
    save(context_.settings, allowList_);
    newApp_->clear();
    syncList();
}

void ShortcutsSettingsView::removeApp(const std::string& name)
{
    allowList_.remove(name);
    save(context_.settings, allowList_);
    syncList();
}

void ShortcutsSettingsView::syncList()
{
    // The add row is kept; the name rows are built again.
    auto* addRow = newApp_->parentWidget();
    if (addRow) addRow->setParent(nullptr);
    list_->clearRows();
    if (allowList_.apps.empty()) list_->addRow(settingsFootnote(QStringLiteral("None")));
    for (const std::string& app : allowList_.apps) {
        auto* remove = new QPushButton;
        remove->setFlat(true);
        remove->setFixedSize(22, 22);
        remove->setToolTip(QStringLiteral("Ask again before quitting ") + QString::fromStdString(app));
        remove->setAccessibleName(QStringLiteral("Remove ") + QString::fromStdString(app));
        remove->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // The symbol is drawn over the flat button.
        class MinusCircle : public QWidget {
        public:
            explicit MinusCircle(QWidget* parent) : QWidget(parent)
            {
                setAttribute(Qt::WA_TransparentForMouseEvents);
                setGeometry(0, 0, 22, 22);
            }

        protected:
            void paintEvent(QPaintEvent*) override
            {
                QPainter p(this);
                p.setRenderHint(QPainter::Antialiasing);
                HalvoraSymbol::paint(p, QStringLiteral("minus.circle"), QRectF(rect()), 13,
                                     HalvoraLabel::toneColor(HalvoraLabel::Tone::secondary,
                                                             HalvoraEnvironment::of(this)));
            }
        };
        new MinusCircle(remove);
        connect(remove, &QPushButton::clicked, this, [this, app] { removeApp(app); });
        auto* row = list_->addRow(QString::fromStdString(app), remove);
        row->setToolTip(QString::fromStdString(app));
    }
    if (!addRow) {
        addRow = new QWidget;
        auto* line = new QHBoxLayout(addRow);
        line->setContentsMargins(0, 4, 0, 4);
        line->addWidget(newApp_, 1);
        line->addWidget(add_);
    }
    list_->addRow(addRow);
}

}  // namespace zentrol
