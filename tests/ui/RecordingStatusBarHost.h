#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "Zentrol/MenuBar/StatusBarHost.h"

namespace zentrol::test {

// A status area that keeps what it is given.
class RecordingStatusBarHost final : public StatusBarHost {
public:
    struct Item final : StatusItem {
        std::string name;
        bool visible = true;
        int images = 0;
        MenuBarImage image;
        QString toolTip;
        QRect where;
        void setVisible(bool v) override { visible = v; }
        bool isVisible() const override { return visible; }
        void setImage(const MenuBarImage& i) override
        {
            image = i;
            ++images;
        }
        void setToolTip(const QString& t) override { toolTip = t; }
        QRect geometry() const override { return where; }
    };
    std::unique_ptr<StatusItem> createItem(const std::string& autosaveName) override
    {
        auto item = std::make_unique<Item>();
        item->name = autosaveName;
        item->where = QRect(1200 + 30 * static_cast<int>(created.size()), 0, 22, 22);
        created.push_back(item.get());
        return item;
    }
    // The item of a menu bar item's identifier ("cpu", "dashboard").
    Item* item(const std::string& id) const
    {
        for (auto* i : created)
            if (i->name == "zentrol.statusItem." + id) return i;
        return nullptr;
    }
    bool isAvailable() const override { return true; }
    QColor templateTint() const override { return Qt::black; }
    std::vector<Item*> created;
};

}  // namespace zentrol::test
