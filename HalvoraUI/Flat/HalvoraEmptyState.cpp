#include "halvora/HalvoraEmptyState.h"

#include <QPainter>
#include <QVBoxLayout>

#include "halvora/HalvoraEnvironment.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraSymbol.h"

namespace zentrol {

namespace {

// The 64-point tile: the accent's wash behind the symbol in the accent.
class IconTile : public QWidget {
public:
    explicit IconTile(const QString& symbol) : symbol_(symbol)
    {
        setFixedSize(64, 64);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const auto env = HalvoraEnvironment::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(env.accent.wash(env.isDark(), env.increasedContrast));
        p.drawRoundedRect(QRectF(rect()), 16, 16);
        HalvoraSymbol::paint(p, symbol_, rect(), 28, env.accent.dark);
    }

private:
    QString symbol_;
};

}  // namespace

HalvoraEmptyState::HalvoraEmptyState(const QString& symbol, const QString& title, const QString& message,
                                     QWidget* actions, QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(14);
    column->addStretch(1);
    tile_ = new IconTile(symbol);
    column->addWidget(tile_, 0, Qt::AlignHCenter);
    title_ = new HalvoraLabel(title, HalvoraLabel::systemFont(17, QFont::DemiBold));
    column->addWidget(title_, 0, Qt::AlignHCenter);
    message_ = new HalvoraLabel(message, HalvoraLabel::systemFont(13), HalvoraLabel::Tone::secondary);
    message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    message_->setWrapWidth(320);
    column->addWidget(message_, 0, Qt::AlignHCenter);
    if (actions) column->addWidget(actions, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

}  // namespace zentrol
