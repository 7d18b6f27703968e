#include "halvora/HalvoraAboutView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "halvora/HalvoraAppIcon.h"
#include "halvora/HalvoraBundle.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraHelp.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraLinkButton.h"
#include "halvora/HalvoraLinks.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraThemed.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {

using Token = HalvoraThemeColor::Token;
constexpr int contentWidth = HalvoraAboutView::columnWidth - 2 * HalvoraAboutView::padding;

// The app's icon, 96 points, smooth at any pixel ratio.
class IconView : public QWidget {
public:
    IconView()
    {
        setFixedSize(96, 96);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QPointF(0, 0), HalvoraAppIcon::pixmap(96, devicePixelRatioF()));
    }
};

// A hairline in the theme's separator colour.
class Divider : public QWidget {
public:
    Divider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, 0, width(), 1), HalvoraThemeColor::resolve(Token::separator, this));
    }
};

// Text that the user can select and copy, in a theme colour.
class SelectableLine : public QLabel {
public:
    SelectableLine(const QString& text, const QFont& font, Token token) : QLabel(text), token_(token)
    {
        setFont(font);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setAlignment(Qt::AlignCenter);
        setCursor(Qt::IBeamCursor);
        connect(HalvoraEnvironment::notifier(), SIGNAL(changed()), this, SLOT(update()));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        const QColor color = HalvoraThemeColor::resolve(token_, this);
        if (palette().color(QPalette::WindowText) != color) {
            QPalette pal = palette();
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                pal.setColor(group, QPalette::WindowText, color);
                pal.setColor(group, QPalette::Text, color);
            }
            setPalette(pal);
        }
        QLabel::paintEvent(event);
    }

private:
    Token token_;
};

HalvoraLabel* themedLabel(const QString& text, const QFont& font, Token token, bool wraps = true)
{
    auto* label = new HalvoraLabel(text, font);
    label->setColor([label, token](const HalvoraEnvironment&) { return HalvoraThemeColor::resolve(token, label); });
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (wraps) label->setWrapWidth(contentWidth);
    return label;
}

QFont weighted(HalvoraType::Style style, QFont::Weight weight)
{
    QFont f = HalvoraType::font(style);
    f.setWeight(weight);
    return f;
}

}  // namespace

HalvoraAboutView::HalvoraAboutView(const QString& appName, const QString& descriptor, QWidget* parent)
    : HalvoraAboutView(appName, descriptor, HalvoraBundle::infoDictionary(), parent)
{
}

HalvoraAboutView::HalvoraAboutView(const QString& appName, const QString& descriptor,
                                   const PlistValue::Dictionary& info, QWidget* parent)
    : QWidget(parent), appName_(appName), descriptor_(descriptor), info_(info)
{
    setAutoFillBackground(false);
    build();
}

QString HalvoraAboutView::versionLine(const PlistValue::Dictionary& info)
{
    const std::string shortVersion = HalvoraBundle::infoString(info, "CFBundleShortVersionString").value_or("1.0");
    const auto build = HalvoraBundle::infoString(info, "CFBundleVersion");
    std::string line = "Version " + shortVersion;
    if (build && *build != shortVersion) line += " (" + *build + ")";
    return QString::fromStdString(line);
}

QString HalvoraAboutView::familyLine()
{
    return QCoreApplication::translate("HalvoraAboutView", "Part of Halvora — %1 apps, one family").arg(familySize);
}

std::optional<QString> HalvoraAboutView::rightsNotice() const
{
    const auto notice = HalvoraBundle::infoString(info_, "NSHumanReadableCopyright");
    if (!notice) return std::nullopt;
    return QString::fromStdString(*notice);
}

QStringList HalvoraAboutView::linkTitles() const
{
    QStringList titles;
    for (const auto& link : links_)
        if (link) titles << link->text();
    return titles;
}

void HalvoraAboutView::build()
{
    setFixedWidth(columnWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(10);
    column->setSizeConstraint(QLayout::SetFixedSize);

    column->addWidget(new IconView, 0, Qt::AlignHCenter);
    column->addWidget(themedLabel(appName_, weighted(HalvoraType::Style::title, QFont::DemiBold), Token::text), 0,
                      Qt::AlignHCenter);
    column->addWidget(themedLabel(descriptor_, HalvoraType::font(HalvoraType::Style::body), Token::textSecondary), 0,
                      Qt::AlignHCenter);

    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(HalvoraType::font(HalvoraType::Style::footnote).pointSizeF());
    auto* version = new SelectableLine(versionLine(), mono, Token::textSecondary);
    version->setObjectName(QStringLiteral("versionLine"));
    column->addWidget(version, 0, Qt::AlignHCenter);

    column->addSpacing(4);
    auto* divider = new Divider;
    divider->setFixedWidth(contentWidth);
    column->addWidget(divider, 0, Qt::AlignHCenter);
    column->addSpacing(4);

    column->addWidget(themedLabel(familyLine(), weighted(HalvoraType::Style::callout, QFont::Medium), Token::text), 0,
                      Qt::AlignHCenter);

    column->addSpacing(2);
    auto* site = new QHBoxLayout;
    site->setSpacing(16);
    site->addWidget(new HalvoraLinkButton(HalvoraLinks::domain(), HalvoraLinks::website(),
                                          HalvoraType::font(HalvoraType::Style::callout)));
    column->addLayout(site);
    column->setAlignment(site, Qt::AlignHCenter);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    const QString slug = HalvoraAppIdentity::current().slug;
    for (const HalvoraHelpLink& link : HalvoraHelpLink::all(slug, appName_)) {
        if (link.url == HalvoraLinks::website()) continue;
        auto* button = new HalvoraLinkButton(link.shortTitle, link.url, HalvoraType::font(HalvoraType::Style::footnote),
                                             HalvoraLinkButton::Tint::secondary);
        links_.emplace_back(button);
        row->addWidget(button);
    }
    column->addLayout(row);
    column->setAlignment(row, Qt::AlignHCenter);

    if (const auto notice = rightsNotice()) {
        auto* rights = themedLabel(*notice, HalvoraType::font(HalvoraType::Style::caption), Token::textTertiary);
        rights->setObjectName(QStringLiteral("rightsNotice"));
        column->addWidget(rights, 0, Qt::AlignHCenter);
    }
}

void HalvoraAboutView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), HalvoraThemeColor::resolve(Token::background, this));
}

namespace {
QPointer<HalvoraAboutWindow>& openWindow()
{
    static QPointer<HalvoraAboutWindow> window;
    return window;
}
}  // namespace

HalvoraAboutWindow::HalvoraAboutWindow(const QString& appName, const QString& descriptor, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      view_(new HalvoraAboutView(appName, descriptor, this))
{
    setWindowTitle(QStringLiteral("About ") + appName);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    halvoraThemedIfEnabled(this);
}

HalvoraAboutWindow* HalvoraAboutWindow::show(const QString& appName, const QString& descriptor,
                                             const QString& identifier)
{
    QPointer<HalvoraAboutWindow>& window = openWindow();
    if (!window) {
        window = new HalvoraAboutWindow(appName, descriptor);
        window->setObjectName(identifier);
    }
    window->QWidget::show();
    window->raise();
    window->activateWindow();
    return window;
}

HalvoraAboutWindow* HalvoraAboutWindow::current() { return openWindow(); }

}  // namespace zentrol
