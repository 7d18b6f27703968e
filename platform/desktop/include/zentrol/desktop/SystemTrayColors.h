#pragma once

#include <QAbstractNativeEventFilter>
#include <QColor>
#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

namespace zentrol {

// The colours an XEmbed system tray publishes for the icons it shows
// (_NET_SYSTEM_TRAY_COLORS on the owner of the _NET_SYSTEM_TRAY_S<screen>
// selection), followed as the tray changes them and as another tray takes
// over. None without an X display, a tray, or colours it publishes.
class SystemTrayColors : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    struct Colors {
        QColor foreground;  // what a symbolic icon is drawn in
        QColor error;
        QColor warning;
        QColor success;
        friend bool operator==(const Colors&, const Colors&) = default;
    };

    // The one of this process, watching the display of the application.
    static SystemTrayColors& shared();
    ~SystemTrayColors() override;

    std::optional<Colors> colors() const { return colors_; }

    // The property's twelve cardinals (red, green and blue of each colour,
    // 16 bits each); none for any other length.
    static std::optional<Colors> parse(const std::vector<uint32_t>& values);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void changed();

private:
    SystemTrayColors();
    void findTray();
    void read();

    void* connection_ = nullptr;  // xcb_connection_t, Qt's own
    uint32_t root_ = 0;
    uint32_t selection_ = 0, colorsAtom_ = 0, managerAtom_ = 0;
    uint32_t tray_ = 0;  // the selection's owner, 0 while none
    std::optional<Colors> colors_;
};

}  // namespace zentrol
