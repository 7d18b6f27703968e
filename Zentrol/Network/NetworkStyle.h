#pragma once

#include <QColor>
#include <QLineEdit>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <tuple>

#include "halvora/HalvoraType.h"

class QHBoxLayout;
class QPainter;
class QScrollArea;
class QStackedWidget;
class QWidget;

namespace zentrol {

class HalvoraLabel;

// The network section's colours, sizes and small drawing pieces, read where
// a widget is drawn so light, dark and the themes all follow.
struct NetworkStyle {
    static constexpr int regularLineHeight = 27, compactLineHeight = 20;  // list lines
    static constexpr qreal cardRadius = 10;

    // The height of a list line in the density the user chose.
    static int lineHeight(const QWidget* w);

    static bool isDark(const QWidget* w);
    static bool increasedContrast(const QWidget* w);
    static QColor background(const QWidget* w);
    static QColor surface(const QWidget* w);
    static QColor stroke(const QWidget* w);
    static QColor text(const QWidget* w);
    static QColor textSecondary(const QWidget* w);
    static QColor textTertiary(const QWidget* w);
    static QColor accent(const QWidget* w);
    // The accent where it is read as text (a link).
    static QColor accentText(const QWidget* w);
    static QColor warning(const QWidget* w);
    static QColor red();

    static QFont font(HalvoraType::Style style);
    static QFont font(qreal size, HalvoraFontWeight weight);
    // Digits of equal width, for columns of numbers.
    static QFont tabular(HalvoraType::Style style, HalvoraFontWeight weight = HalvoraFontWeight::regular);

    // A surface card with its hairline, as the toolbar and interface cards use.
    static void paintCard(QPainter& p, const QRectF& rect, const QWidget* w);
    // ">" or "v", 9 points, bold.
    static void paintChevron(QPainter& p, const QRectF& rect, bool open, const QColor& color);
    // "^" or "v" for a sort direction.
    static void paintSortArrow(QPainter& p, const QRectF& rect, bool ascending, const QColor& color);
    static void paintMagnifier(QPainter& p, const QRectF& rect, const QColor& color);

    // Draws one line of text in `rect`, shortened where it does not fit.
    static void drawText(QPainter& p, const QRectF& rect, const QString& text, Qt::Alignment alignment,
                         Qt::TextElideMode elide = Qt::ElideRight);

    // `text` broken into lines that fit `width`, at most `maxLines`; the last
    // line shortened at its end when text is left over.
    static QStringList wrapped(const QString& text, const QFont& font, qreal width, int maxLines);

    // Clears the clipboard and puts one plain string on it.
    static void copyToClipboard(const std::string& text);

    // A frameless area that scrolls down only, in the kit's scroll bars and
    // clear behind `content` (when given), which becomes its widget.
    static QScrollArea* scrollArea(QWidget* parent, QWidget* content = nullptr);
    // A list in a scroll area (first page) over a centred message shown in
    // its place when it has nothing to show (second page).
    static std::tuple<QStackedWidget*, QScrollArea*, HalvoraLabel*> listStack(QWidget* parent, QWidget* list);
};

// Opens http and https addresses (lower-case scheme as written) in the
// default browser; anything else, or nothing, opens nothing. Returns
// whether it asked the desktop to open it.
bool openInBrowser(const std::optional<std::string>& url);
// Whether openInBrowser would open it.
bool isBrowserURL(const std::optional<std::string>& url);

}  // namespace zentrol

namespace zentrol {

// The search card of the Apps and Hosts tabs: a magnifier, a plain text
// field and room for one trailing widget, on a surface card.
class NetworkSearchCard : public QWidget {
public:
    NetworkSearchCard(const QString& prompt, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    void setTrailing(QWidget* widget);

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void followEnvironment();
    QLineEdit* field_;
    QHBoxLayout* layout_;
};

}  // namespace zentrol
