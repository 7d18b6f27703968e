#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

namespace zentrol {

class HalvoraLabel;

// The grouped form of the settings panes: sections of rows on a rounded
// card, an optional header above and a footnote below. Views only; every
// control writes its setting itself.
class SettingsSection : public QWidget {
    Q_OBJECT
public:
    explicit SettingsSection(const QString& header = {}, QWidget* parent = nullptr);

    // A row across the card; rows are separated by hairlines.
    QWidget* addRow(QWidget* row);
    // A title on the leading edge and `control` on the trailing edge.
    QWidget* addRow(const QString& title, QWidget* control);
    void setFooter(const QString& text, const QString& tooltip = {});
    HalvoraLabel* footer() const { return footer_; }
    QWidget* card() const { return card_; }
    void clearRows();

private:
    QWidget* card_;
    QVBoxLayout* rows_;
    HalvoraLabel* footer_ = nullptr;
};

// A column of sections with the form's margins, scrolling when taller than
// the window allows.
class SettingsForm : public QWidget {
    Q_OBJECT
public:
    explicit SettingsForm(QWidget* parent = nullptr);
    SettingsSection* addSection(const QString& header = {});
    void addWidget(QWidget* widget);
    QVBoxLayout* column() const { return column_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* column_;
};

// Small texts of the form: a footnote (secondary colour, wrapping) and an
// error line in red.
HalvoraLabel* settingsFootnote(const QString& text, QWidget* parent = nullptr);
HalvoraLabel* settingsErrorText(const QString& text, QWidget* parent = nullptr);
HalvoraLabel* settingsBodyText(const QString& text, QWidget* parent = nullptr);

// A pop-up picker drawn in the kit's colours. Each item carries its stored
// value as its data.
class SettingsPicker : public QComboBox {
    Q_OBJECT
public:
    explicit SettingsPicker(QWidget* parent = nullptr);
    void addChoice(const QString& title, const QVariant& value);
    // Selects the item whose value equals `value` without announcing it.
    void showValue(const QVariant& value);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The user chose an item.
    void chosen(const QVariant& value);

protected:
    void paintEvent(QPaintEvent*) override;
};

// A text field drawn in the kit's colours.
class SettingsTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit SettingsTextField(const QString& placeholder = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A number field with a stepper beside it: the field takes any number, the
// stepper moves by `step` within its range. Both report through `edited`.
class SettingsNumberStepper : public QWidget {
    Q_OBJECT
public:
    explicit SettingsNumberStepper(QWidget* parent = nullptr);
    void setRange(double lower, double upper, double step);
    // Shows a value without announcing it.
    void showValue(double value);
    double value() const { return value_; }
    QLineEdit* field() const { return field_; }
    void stepBy(int steps);

signals:
    void edited(double value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF stepperRect() const;
    void commitText();

    SettingsTextField* field_;
    double value_ = 0, lower_ = 0, upper_ = 100, step_ = 1;
};

}  // namespace zentrol
