#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

#include "halvora/HalvoraEnvironment.h"

namespace zentrol {

// A line or paragraph of verbatim text painted in a colour taken from the
// environment where it is drawn, so it follows the appearance.
class HalvoraLabel : public QWidget {
    Q_OBJECT
public:
    enum class Tone { primary, secondary, tertiary };
    using ColorFor = std::function<QColor(const HalvoraEnvironment&)>;

    HalvoraLabel(const QString& text, const QFont& font, Tone tone = Tone::primary, QWidget* parent = nullptr);

    static QFont systemFont(qreal points, QFont::Weight weight = QFont::Normal);
    // The platform's label colours, for what is drawn outside any theme.
    static QColor toneColor(Tone tone, bool isDark);
    // The text levels of the theme in `env`, as they read on its fills: what
    // a label draws in.
    static QColor toneColor(Tone tone, const HalvoraEnvironment& env);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(ColorFor color);
    QColor currentColor() const;
    void setAlignment(Qt::Alignment alignment);
    // Wraps onto more lines within `width` points (0: one line).
    void setWrapWidth(int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return wrapWidth_ > 0; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    ColorFor color_;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    int wrapWidth_ = 0;
};

}  // namespace zentrol
