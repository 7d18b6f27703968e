#include "halvora/HalvoraOnboardingView.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "halvora/HalvoraAppIcon.h"
#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"
#include "halvora/HalvoraThemeColor.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

namespace {

using Token = HalvoraThemeColor::Token;

class AppIconView : public QWidget {
public:
    AppIconView() { setFixedSize(96, 96); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(QPointF(0, 0), HalvoraAppIcon::pixmap(96, devicePixelRatioF()));
    }
};

// The permission rows on a rounded card with a hairline border.
class Card : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        const HalvoraOnboardingTheme theme = HalvoraOnboardingTheme::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal inset = theme.hairline / 2;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), theme.cardRadius, theme.cardRadius);
        p.fillPath(shape, theme.cardFillFor(this));
        p.strokePath(shape, QPen(theme.cardBorderFor(this), theme.hairline));
    }
};

class TipIcon : public QWidget {
public:
    TipIcon() { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        HalvoraSymbol::paint(p, QStringLiteral("lightbulb"), rect(), 12,
                             HalvoraOnboardingTheme::of(this).tipIconFor(this).color());
    }
};

HalvoraLabel* label(const QString& text, const QFont& font, bool secondary, Qt::Alignment alignment, int wrap)
{
    auto* l = new HalvoraLabel(text, font);
    l->setColor([l, secondary](const HalvoraEnvironment&) {
        return secondary ? HalvoraOnboardingTheme::of(l).secondaryTextFor(l).color()
                         : HalvoraThemeColor::resolve(Token::text, l);
    });
    l->setAlignment(alignment);
    if (wrap > 0) l->setWrapWidth(wrap);
    return l;
}

}  // namespace

HalvoraOnboardingView::HalvoraOnboardingView(HalvoraOnboardingModel& model, HalvoraOnboardingContent content,
                                             std::function<void()> finish, QWidget* parent)
    : QWidget(parent), model_(&model), content_(std::move(content)), finish_(std::move(finish))
{
    setFixedSize(viewSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QString finishTitle = QCoreApplication::translate("HalvoraOnboardingView", "Start Using ") + content_.appName;
    HalvoraPageBinding binding{[this] { return model_ ? model_->page() : 0; },
                               [this](int64_t page) {
                                   if (model_) model_->setPage(page);
                               }};
    shell_ = new HalvoraOnboardingShell(
        binding, HalvoraOnboardingModel::pageCount, finishTitle, true,
        [this] {
            if (finish_) finish_();
        },
        {}, [this](int64_t index) { return makePage(index); });
    layout->addWidget(shell_);
    updatePrimary();
    connect(model_, &HalvoraOnboardingModel::pageChanged, this, [this] {
        updatePrimary();
        shell_->reload();
    });
    connect(model_, &HalvoraOnboardingModel::permissionsChanged, this, [this] {
        updatePrimary();
        // The rows follow the probe's latest list.
        if (model_->page() == 1) {
            shell_->reload();
        }
    });
}

void HalvoraOnboardingView::updatePrimary()
{
    shell_->setContinueIsPrimary(
        HalvoraOnboardingPager::continueIsPrimary(model_->page() == 1, model_->pendingPermissionCount()));
}

QWidget* HalvoraOnboardingView::makePage(int64_t index)
{
    if (index == 0) return welcomePage();
    if (index == 1) return permissionsPage();
    return finalPage();
}

QWidget* HalvoraOnboardingView::welcomePage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    QWidget* icon = content_.illustration ? content_.illustration() : nullptr;
    if (!icon) icon = new AppIconView;
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(label(QStringLiteral("Welcome to ") + content_.appName, HalvoraLabel::systemFont(26, QFont::DemiBold),
                            false, Qt::AlignHCenter, 0),
                      0, Qt::AlignHCenter);
    column->addWidget(label(content_.tagline, HalvoraLabel::systemFont(15), true, Qt::AlignHCenter | Qt::AlignTop, 520), 0,
                      Qt::AlignHCenter);

    auto* highlights = new QVBoxLayout;
    highlights->setSpacing(12);
    highlights->setContentsMargins(0, 10, 0, 0);
    const bool tiled = HalvoraOnboardingTheme::of(this).iconTile.has_value();
    for (const HalvoraOnboardingHighlight& h : content_.highlights) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new OnboardingIcon(h.systemImage, HalvoraType::spec(HalvoraType::Style::title3).size, 28),
                       0, tiled ? Qt::AlignVCenter : Qt::AlignTop);
        row->addWidget(label(h.text, HalvoraLabel::systemFont(13), false, Qt::AlignLeft | Qt::AlignVCenter, 400), 1);
        highlights->addLayout(row);
    }
    auto* holder = new QWidget;
    holder->setMaximumWidth(440);
    holder->setLayout(highlights);
    column->addWidget(holder, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* HalvoraOnboardingView::permissionsPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(label(QStringLiteral("Permissions"), HalvoraLabel::systemFont(20, QFont::DemiBold), false,
                            Qt::AlignLeft | Qt::AlignVCenter, 0));
    column->addWidget(label(content_.permissionsIntro, HalvoraLabel::systemFont(13), true, Qt::AlignLeft | Qt::AlignTop, 560));

    auto* card = new Card;
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    bool first = true;
    for (const HalvoraOnboardingPermission& permission : model_->permissions()) {
        if (!first) rows->addWidget(new OnboardingSeparator);
        first = false;
        rows->addWidget(new PermissionRow(permission, *model_));
    }
    column->addWidget(card);

    if (content_.tip) {
        auto* tip = new QHBoxLayout;
        tip->setSpacing(8);
        tip->addWidget(new TipIcon, 0, Qt::AlignTop);
        tip->addWidget(label(*content_.tip, HalvoraLabel::systemFont(12), true, Qt::AlignLeft | Qt::AlignTop, 520), 1);
        column->addLayout(tip);
    }
    column->addStretch(1);
    return page;
}

QWidget* HalvoraOnboardingView::finalPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addStretch(1);
    if (content_.finalPageAccessory) {
        column->addSpacing(16);
        if (QWidget* accessory = content_.finalPageAccessory()) column->addWidget(accessory, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

}  // namespace zentrol
