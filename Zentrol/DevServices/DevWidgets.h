#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

#include "Zentrol/DevServices/DevStyle.h"

namespace zentrol::dev {

// A rounded card behind its children.
class Card : public QWidget {
public:
    explicit Card(QWidget* parent = nullptr, qreal radius = 10, Token fill = Token::surface)
        : QWidget(parent), radius_(radius), fill_(fill)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal radius_;
    Token fill_;
};

// One run of text in a type style and a theme colour; elided to its width,
// or wrapped when given a wrap width.
class Text : public QWidget {
public:
    Text(const QString& text, HalvoraType::Style style, Token token, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setToken(Token token);
    void setColor(std::function<QColor(const QWidget*)> color);
    void setFont(const QFont& font);
    void setAlignment(Qt::Alignment a) { align_ = a; update(); }
    void setElide(Qt::TextElideMode mode) { elide_ = mode; }
    void setWrapWidth(int width);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_ > 0; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QFont font_;
    Token token_;
    std::function<QColor(const QWidget*)> color_;
    Qt::Alignment align_ = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    int wrap_ = 0;
};

// A small indeterminate progress ring.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {14, 14}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void timerEvent(QTimerEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int timer_ = 0;
    int angle_ = 0;
};

// A borderless button showing one symbol.
class SymbolButton : public QAbstractButton {
public:
    SymbolButton(const QString& symbol, const QString& tip, QWidget* parent = nullptr, qreal pointSize = 13);
    void setSymbol(const QString& symbol) { symbol_ = symbol; update(); }
    void setTint(std::function<QColor(const QWidget*)> tint) { tint_ = std::move(tint); update(); }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QString symbol_;
    qreal pointSize_;
    std::function<QColor(const QWidget*)> tint_;
};

// A section heading: small caps-like label in the secondary colour.
Text* heading(const QString& text, QWidget* parent = nullptr);

}  // namespace zentrol::dev

namespace zentrol::dev {

// Cards in adaptive columns of at least `minColumn` points, tops aligned.
class CardGrid : public QWidget {
public:
    explicit CardGrid(QWidget* parent = nullptr, int minColumn = 320, int spacing = 12);
    void setCards(const std::vector<QWidget*>& cards);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override { return {minColumn_, heightForWidth(std::max(width(), minColumn_))}; }
    QSize minimumSizeHint() const override { return {200, heightForWidth(std::max(width(), 200))}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width()); }

private:
    int place(int w, bool apply = true) const;

    std::vector<QWidget*> cards_;
    int minColumn_;
    int spacing_;
};

}  // namespace zentrol::dev
