#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

#include "Zentrol/Views/HUDTheme.h"
#include "core/common/StatusLevel.h"

namespace zentrol {

class OverviewTile;
class ProcessMonitor;

// The three status levels, each a shape and a word, coloured with a status
// palette under the current theme. Doesn't react to clicks.
class PalettePreview : public QWidget {
    Q_OBJECT
public:
    explicit PalettePreview(HUDPalette palette, QWidget* parent = nullptr);
    void setPalette(HUDPalette palette);
    HUDPalette palette() const { return palette_; }
    // The theme the preview draws with: the one here, with this palette and
    // every other choice at its default.
    HUDTheme theme() const;
    QColor symbolColor(StatusLevel level) const { return theme().levelColor(level); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    HUDPalette palette_;
};

// One choice of a radio group: a ring, filled with the tint when chosen,
// and its title.
class SettingsRadio : public QAbstractButton {
    Q_OBJECT
public:
    explicit SettingsRadio(const QString& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    bool hovered_ = false;
};

// A column of radio choices; `chosen` reports the user's pick only.
class SettingsRadioGroup : public QWidget {
    Q_OBJECT
public:
    explicit SettingsRadioGroup(QWidget* parent = nullptr);
    void addChoice(const QString& title, const QVariant& value);
    // Checks the choice of `value` without announcing it.
    void showValue(const QVariant& value);
    QVariant value() const;
    int count() const { return static_cast<int>(choices_.size()); }
    SettingsRadio* choice(int index) const { return choices_[static_cast<size_t>(index)].first; }

signals:
    void chosen(const QVariant& value);

private:
    std::vector<std::pair<SettingsRadio*, QVariant>> choices_;
};

// Two live overview tiles, CPU and network, drawn with the user's current
// theme, palette, density, units and number font, on the app's background.
// They follow every sample and every appearance setting.
class AppearancePreviewTiles : public QWidget {
    Q_OBJECT
public:
    explicit AppearancePreviewTiles(ProcessMonitor& monitor, QWidget* parent = nullptr);
    const std::vector<OverviewTile*>& tiles() const { return tiles_; }
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    ProcessMonitor& monitor_;
    std::vector<OverviewTile*> tiles_;
};

}  // namespace zentrol
