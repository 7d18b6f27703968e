#pragma once

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "core/common/StatusLevel.h"
#include "halvora/HalvoraType.h"

namespace zentrol {

// The inspector's colours, resolved where a widget is drawn, so they follow
// the theme and the appearance.
struct InspectorStyle {
    static QColor text(const QWidget* w);
    static QColor textSecondary(const QWidget* w);
    static QColor textTertiary(const QWidget* w);
    static QColor accent(const QWidget* w);
    // The accent where it is read as text.
    static QColor accentText(const QWidget* w);
    static QColor surface(const QWidget* w);
    static QColor elevated(const QWidget* w);
    static QColor stroke(const QWidget* w);
    static QColor faintFill(const QWidget* w);
    static QColor seriesColor(const QWidget* w, bool secondary);
    static QColor levelColor(const QWidget* w, StatusLevel level);
    static bool isDark(const QWidget* w);
};

// Small vector glyphs the inspector needs beside the kit's own symbols.
struct InspectorSymbol {
    static void paint(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color);
};

// A line or paragraph of text in a kit type style and a colour from the
// theme: one line elided as asked, or wrapped within a number of lines;
// optionally selectable.
class InspectorText : public QLabel {
    Q_OBJECT
public:
    using ColorFor = std::function<QColor(const QWidget*)>;
    InspectorText(const QString& text, HalvoraType::Style style, ColorFor color = InspectorStyle::text,
                  QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    void setColorFor(ColorFor color);
    // One line, cut where `mode` says (none: the whole width).
    void setSingleLine(Qt::TextElideMode mode);
    // Wraps onto at most `lines` lines.
    void setMaxLines(int lines);
    void setSelectable(bool selectable);
    void setSymbol(const QString& symbol);  // drawn before the text

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void applyColor();

    QString full_;
    ColorFor color_;
    bool singleLine_ = true;
    Qt::TextElideMode elide_ = Qt::ElideRight;
    int maxLines_ = 1;
    QString symbol_;
};

// A value the user can select and copy as it is: wraps anywhere, grows to
// at most `maxLines` lines (0: scrolls instead), drawn in the theme's colour.
class InspectorValue : public QPlainTextEdit {
    Q_OBJECT
public:
    InspectorValue(const QString& text, HalvoraType::Style style, int maxLines, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return toPlainText(); }
    bool hasHeightForWidth() const override { return maxLines_ > 0; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColor();
    int maxLines_;
};

// A titled card that spans the pane.
class InspectorSection : public QWidget {
    Q_OBJECT
public:
    explicit InspectorSection(const QString& title, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return content_; }
    InspectorText* titleLabel() const { return title_; }
    const QString& title() const { return titleText_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString titleText_;
    InspectorText* title_;
    QVBoxLayout* content_;
};

// Label and value rows of a grid, aligned on their first line.
class InspectorGrid : public QGridLayout {
public:
    InspectorGrid();
    // Adds one row; answers the value's label.
    QWidget* addField(const QString& label, const QString& value, bool selectable);
    // A row whose value is a widget of its own.
    void addRow(const QString& label, QWidget* value);
    int rows() const { return rows_; }
    // The label of row `row`, for tests.
    QString labelAt(int row) const;

private:
    int rows_ = 0;
};

// A titled value over a small area chart of the recent history.
class InspectorChart : public QWidget {
    Q_OBJECT
public:
    InspectorChart(const QString& title, QWidget* parent = nullptr);
    void setData(const QString& value, std::vector<double> values, double floor, QColor color,
                 std::optional<std::vector<double>> secondary = std::nullopt);
    const QString& title() const { return title_; }
    const QString& valueText() const { return value_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString title_;
    QString value_;
    std::vector<double> values_;
    std::optional<std::vector<double>> secondary_;
    double floor_ = 1;
    QColor color_;
};

// A wrapping set of tappable chips.
class FlowChips : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumColumn = 104;
    static constexpr int spacing = 6;
    explicit FlowChips(QWidget* parent = nullptr);
    void setItems(std::vector<QString> items);
    const std::vector<QString>& items() const { return items_; }
    QRect chipRect(int index) const;
    int columns() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {minimumColumn, chipHeight()}; }

signals:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int chipHeight() const;
    int columnsFor(int width) const;
    std::vector<QString> items_;
};

// A borderless button: a symbol, a text, or both.
class InspectorButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { bordered, borderless, link, destructive };
    InspectorButton(const QString& text, const QString& symbol = {}, Look look = Look::bordered,
                    QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    void setLabel(const QString& text, const QString& symbol);
    void setTextStyle(HalvoraType::Style style);
    Look look() const { return look_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    QString symbol_;
    Look look_;
    bool hovered_ = false;
    bool keyboardFocus_ = false;
};

// A horizontal capsule filled in proportion: `fraction` of the width.
class ProportionBar : public QWidget {
    Q_OBJECT
public:
    explicit ProportionBar(int height, QWidget* parent = nullptr);
    void setFraction(double fraction) { fraction_ = fraction; update(); }
    double fraction() const { return fraction_; }
    void setFillColor(std::function<QColor(const QWidget*)> color) { color_ = std::move(color); }
    void setBackColor(std::function<QColor(const QWidget*)> color) { back_ = std::move(color); }
    void setSplit(bool split) { split_ = split; }  // draws the remainder in `back` with a 1-point gap

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_ = 0;
    bool split_ = false;
    std::function<QColor(const QWidget*)> color_;
    std::function<QColor(const QWidget*)> back_;
};

// A row of widgets with the given spacing.
QHBoxLayout* rowLayout(int spacing = 6);
QVBoxLayout* columnLayout(int spacing = 6);
// Removes and deletes every item of a layout.
void clearInspectorLayout(QLayout* layout);
// Lays out `box` and each box around it now, up to the scroll area holding
// them, which then measures them again. Left to Qt, each box waits a round
// of events for the one inside it, and the pane can be painted between them
// with a section that grew squeezed into the height it had before.
void layOutInspectorPane(QWidget* box);

}  // namespace zentrol
