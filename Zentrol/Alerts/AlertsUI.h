#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <vector>

#include "core/common/StatusLevel.h"
#include "halvora/HalvoraLabel.h"
#include "halvora/HalvoraType.h"

class QPainter;

namespace zentrol {

// The colours the alert and Optimize views draw with, for one widget's
// appearance.
struct AlertsColors {
    QColor background, surface, elevated, stroke, text, secondary, tertiary, accent;
    bool dark = false;
    bool increasedContrast = false;
    static AlertsColors of(const QWidget* widget);
    QColor level(StatusLevel level) const;
};

// Outline symbols on a 24-point grid; names the kit lacks are drawn here,
// the others by the kit.
void paintAlertsSymbol(QPainter& painter, const QString& name, const QRectF& rect, qreal pointSize, const QColor& color);

// A fixed-width symbol in a colour chosen per appearance.
class AlertsSymbolView : public QWidget {
public:
    using ColorFor = std::function<QColor(const AlertsColors&)>;
    AlertsSymbolView(QString name, qreal pointSize, qreal width, ColorFor color, QWidget* parent = nullptr);
    void setSymbol(QString name, ColorFor color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString name_;
    qreal pointSize_;
    qreal width_;
    ColorFor color_;
};

// A rounded block on the surface colour with a hairline border: every block
// of the alert and Optimize views sits on one.
class AlertsCard : public QWidget {
public:
    static constexpr qreal cornerRadius = 12;
    AlertsCard(qreal inset, int spacing, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return layout_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* layout_;
};

enum class AlertsTone { text, secondary, tertiary, accent, normal, elevated };
// A label in a kit text style and a tone that follows the appearance.
HalvoraLabel* alertsLabel(const QString& text, HalvoraType::Style style, AlertsTone tone, QWidget* parent = nullptr,
                          HalvoraFontWeight weight = HalvoraFontWeight::regular, int wrapWidth = 0);
QColor toneColor(AlertsTone tone, const AlertsColors& colors);

// A text button drawn as a link.
class AlertsLinkButton : public QAbstractButton {
public:
    AlertsLinkButton(const QString& text, HalvoraType::Style style, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    HalvoraType::Style style_;
};

// A disclosure: a chevron and a title that show or hide the content below.
class DisclosureButton : public QAbstractButton {
public:
    DisclosureButton(const QString& text, HalvoraTypeSpec spec, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HalvoraTypeSpec spec_;
};

// A pop-up picker of fixed choices, drawn as a small rounded button.
class ChoiceButton : public QAbstractButton {
    Q_OBJECT
public:
    ChoiceButton(QStringList titles, int current, int width, QWidget* parent = nullptr);
    int current() const { return current_; }
    void setCurrent(int index);
    const QStringList& titles() const { return titles_; }
    QSize sizeHint() const override;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void openMenu();
    QStringList titles_;
    int current_;
    int width_;
};

// A checkbox drawn at the left of whatever the row lays out beside it.
class CheckRow : public QAbstractButton {
public:
    static constexpr int boxSide = 14;
    explicit CheckRow(QWidget* parent = nullptr);
    QHBoxLayout* content() const { return layout_; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint&) const override { return true; }

private:
    QHBoxLayout* layout_;
};

// Removes and deletes every item of a layout, nested layouts included.
void clearLayout(QLayout* layout);

}  // namespace zentrol
