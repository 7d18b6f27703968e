#pragma once

#include <optional>
#include <string>

#include "Zentrol/Hardware/HardwareCard.h"

namespace zentrol {

// "About This Mac": a collapsible card with the processor, the model, the
// installed memory and the system version, read once per run.
class AboutThisMacDisclosure : public HardwareCard {
    Q_OBJECT
public:
    struct Facts {
        std::optional<std::string> chip, model;
        std::string memory, system;
    };

    explicit AboutThisMacDisclosure(bool expanded = false, QWidget* parent = nullptr);

    static const Facts& facts();
    // From a root holding proc/cpuinfo, sys/class/dmi/id/product_name and etc/os-release.
    static Facts read(const std::string& root, uint64_t physicalMemory);
    // The first "model name" of /proc/cpuinfo, trimmed of spaces and tabs.
    static std::optional<std::string> chipFromCPUInfo(std::string_view cpuinfo);
    // PRETTY_NAME, else NAME and VERSION_ID.
    static std::string systemFromOSRelease(std::string_view osRelease);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    QSize sizeHint() const override;
    // Collapsed, only the header row.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter& painter, const HardwareStyle& style) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<std::pair<QString, QString>> rows() const;
    bool expanded_;
};

}  // namespace zentrol
