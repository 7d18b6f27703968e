#include "Zentrol/Hardware/AboutThisMacDisclosure.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Zentrol/Views/Localized.h"
#include "core/system/ZentrolFormat.h"
#include "halvora/HalvoraSymbol.h"

namespace zentrol {
namespace {

std::optional<std::string> fileText(const std::string& path)
{
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string aboutThisMacDisclosureTrimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.remove_suffix(1);
    return std::string(s);
}

std::optional<std::string> present(std::string s)
{
    if (s.empty()) return std::nullopt;
    return s;
}

}  // namespace

AboutThisMacDisclosure::AboutThisMacDisclosure(bool expanded, QWidget* parent)
    : HardwareCard("", parent), expanded_(expanded)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

std::optional<std::string> AboutThisMacDisclosure::chipFromCPUInfo(std::string_view cpuinfo)
{
    while (!cpuinfo.empty()) {
        const size_t end = cpuinfo.find('\n');
        const std::string_view line = cpuinfo.substr(0, end);
        cpuinfo.remove_prefix(end == std::string_view::npos ? cpuinfo.size() : end + 1);
        if (!line.starts_with("model name")) continue;
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos) return present(aboutThisMacDisclosureTrimmed(line.substr(colon + 1)));
    }
    return std::nullopt;
}

std::string AboutThisMacDisclosure::systemFromOSRelease(std::string_view osRelease)
{
    std::string name = "Linux", version, pretty;
    while (!osRelease.empty()) {
        const size_t end = osRelease.find('\n');
        std::string_view line = osRelease.substr(0, end);
        osRelease.remove_prefix(end == std::string_view::npos ? osRelease.size() : end + 1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string value(line.substr(eq + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        const std::string_view key = line.substr(0, eq);
        if (key == "PRETTY_NAME") pretty = value;
        else if (key == "NAME") name = value;
        else if (key == "VERSION_ID") version = value;
    }
    if (!pretty.empty()) return pretty;
    return version.empty() ? name : name + " " + version;
}

AboutThisMacDisclosure::Facts AboutThisMacDisclosure::read(const std::string& root, uint64_t physicalMemory)
{
    Facts f;
    if (const auto cpuinfo = fileText(root + "/proc/cpuinfo")) f.chip = chipFromCPUInfo(*cpuinfo);
    if (const auto model = fileText(root + "/sys/class/dmi/id/product_name")) f.model = present(aboutThisMacDisclosureTrimmed(*model));
    f.memory = ZentrolFormat::bytes(physicalMemory);
    f.system = systemFromOSRelease(fileText(root + "/etc/os-release").value_or(""));
    return f;
}

const AboutThisMacDisclosure::Facts& AboutThisMacDisclosure::facts()
{
    static const Facts once = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES), size = ::sysconf(_SC_PAGE_SIZE);
        return read("", pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0);
    }();
    return once;
}

std::vector<std::pair<QString, QString>> AboutThisMacDisclosure::rows() const
{
    const Facts& f = facts();
    std::vector<std::pair<QString, QString>> out;
    if (f.chip) out.emplace_back(localized("Chip"), localized(*f.chip));
    if (f.model) out.emplace_back(localized("Model"), localized(*f.model));
    out.emplace_back(localized("Memory"), localized(f.memory));
    out.emplace_back(localized("System"), localized(f.system));
    return out;
}

void AboutThisMacDisclosure::setExpanded(bool expanded)
{
    if (expanded == expanded_) return;
    expanded_ = expanded;
    updateGeometry();
    update();
}

QSize AboutThisMacDisclosure::sizeHint() const
{
    const QFontMetricsF label(HardwareStyle::font(HalvoraType::Style::sectionLabel));
    const QFontMetricsF value(HardwareStyle::font(HalvoraType::Style::callout));
    qreal titleWidth = 0, valueWidth = 0;
    const auto all = rows();
    for (const auto& [t, v] : all) {
        titleWidth = std::max(titleWidth, label.horizontalAdvance(t));
        valueWidth = std::max(valueWidth, value.horizontalAdvance(v));
    }
    const qreal rowHeight = std::ceil(std::max(label.height(), value.height()));
    const qreal width = std::max<qreal>(16 + label.horizontalAdvance(localized("About This Mac")), titleWidth + 18 + std::min<qreal>(valueWidth, 420));
    const qreal header = std::ceil(label.height());
    const qreal body = expanded_ ? 6 + all.size() * rowHeight + (all.size() - 1) * 6 : 0;
    return {static_cast<int>(std::ceil(width + 2 * padding)), static_cast<int>(std::ceil(header + body + 2 * padding))};
}

void AboutThisMacDisclosure::paintContent(QPainter& p, const HardwareStyle& s)
{
    const QFont label = HardwareStyle::font(HalvoraType::Style::sectionLabel);
    const QFont value = HardwareStyle::font(HalvoraType::Style::callout);
    const QFontMetricsF lm(label), vm(value);
    const qreal header = std::ceil(lm.height());
    p.save();
    p.translate(padding + 5, padding + header / 2);
    if (expanded_) p.rotate(90);
    HalvoraSymbol::paint(p, "chevron.right", QRectF(-6, -6, 12, 12), 8, s.textSecondary, true);
    p.restore();
    paintText(p, QRectF(padding + 16, padding, width() - 2 * padding - 16, header), localized("About This Mac"), label, s.textSecondary);
    if (!expanded_) return;
    qreal titleWidth = 0;
    const auto all = rows();
    for (const auto& [t, v] : all) titleWidth = std::max(titleWidth, lm.horizontalAdvance(t));
    const qreal rowHeight = std::ceil(std::max(lm.height(), vm.height()));
    qreal y = padding + header + 6;
    for (const auto& [t, v] : all) {
        paintText(p, QRectF(padding, y, titleWidth + 1, rowHeight), t, label, s.textSecondary);
        const qreal x = padding + titleWidth + 18;
        paintText(p, QRectF(x, y, width() - padding - x, rowHeight), v, value, s.text, Qt::AlignLeft | Qt::AlignVCenter,
                  Qt::ElideMiddle);
        y += rowHeight + 6;
    }
}

bool AboutThisMacDisclosure::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip) return HardwareCard::event(event);
    // A value cut short in the middle shows in full under the pointer.
    auto* help = static_cast<QHelpEvent*>(event);
    if (expanded_) {
        const QFontMetricsF lm(HardwareStyle::font(HalvoraType::Style::sectionLabel));
        const QFontMetricsF vm(HardwareStyle::font(HalvoraType::Style::callout));
        const qreal rowHeight = std::ceil(std::max(lm.height(), vm.height()));
        qreal y = padding + std::ceil(lm.height()) + 6;
        for (const auto& [title, value] : rows()) {
            if (help->pos().y() >= y && help->pos().y() < y + rowHeight) {
                QToolTip::showText(help->globalPos(), value, this);
                return true;
            }
            y += rowHeight + 6;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void AboutThisMacDisclosure::mousePressEvent(QMouseEvent* event)
{
    if (event->position().y() < padding + 24) {
        setExpanded(!expanded_);
        return;
    }
    HardwareCard::mousePressEvent(event);
}

}  // namespace zentrol
