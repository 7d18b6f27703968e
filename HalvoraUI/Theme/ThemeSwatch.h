#pragma once

#include <QAbstractButton>

#include "halvora/HalvoraTheme.h"

namespace zentrol {

// A small preview of one theme in the Appearance pane: the theme's
// background with two text bars, a surface chip and an accent chip, and the
// theme's name below.
class ThemeSwatch : public QAbstractButton {
    Q_OBJECT
public:
    ThemeSwatch(const HalvoraTheme& theme, QWidget* parent = nullptr);

    static constexpr int previewHeight = 58;
    const HalvoraTheme& theme() const { return theme_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    // The colours the preview shows: the theme's palette for the appearance
    // the swatch is drawn in, each role in the palette's own appearance.
    struct Colors {
        QColor background;
        QColor surface;
        QColor text;
        QColor accent;
    };
    Colors colors() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HalvoraTheme theme_;
    bool selected_ = false;
};

}  // namespace zentrol
