#include "Zentrol/Hardware/VolumesPanel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHelpEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QToolTip>
#include <QUrl>

#include <thread>

#include "Zentrol/Common/OffThread.h"
#include "Zentrol/Hardware/DriveHealthStore.h"
#include "Zentrol/Live/HardwareStore.h"
#include "Zentrol/Views/Localized.h"
#include "Zentrol/Views/SignalConfirmation.h"
#include "core/common/StatusLevel.h"
#include "core/system/DriveHealth.h"
#include "core/system/VolumeList.h"
#include "halvora/HalvoraLinkButton.h"
#include "halvora/HalvoraSymbol.h"
#include "platform/linux/DesktopEntries.h"
#include "platform/linux/UDisksEject.h"

namespace zentrol {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// "ext4 · 8.2 GB free of 994.0 GB", as written.
std::string detailLine(const VolumeInfo& v)
{
    std::string line = v.fileSystem.empty() ? std::string() : v.fileSystem + " · ";
    return line + v.freeText() + " of " + VolumeFormat::bytes(v.totalBytes);
}

}  // namespace

// --- DriveHealthChip -----------------------------------------------------------

QString DriveHealthChip::text(DriveHealthLevel level)
{
    switch (level) {
    case DriveHealthLevel::verified: return localized("Verified");
    case DriveHealthLevel::warning: return localized("Warning");
    case DriveHealthLevel::failing: return localized("Failing");
    case DriveHealthLevel::notReported: break;
    }
    return localized("Not Reported");
}

QString DriveHealthChip::toolTip(DriveHealthLevel level)
{
    return localized(level == DriveHealthLevel::notReported ? "This drive doesn’t report S.M.A.R.T. health"
                                                            : "Drive health (S.M.A.R.T.)");
}

QSizeF DriveHealthChip::size(DriveHealthLevel level)
{
    const QFontMetricsF m(HardwareStyle::font(HalvoraType::Style::caption));
    const qreal mark = level == DriveHealthLevel::notReported ? 0 : 6 + 4;
    return {6 + mark + m.horizontalAdvance(text(level)) + 6, m.height() + 4};
}

void DriveHealthChip::paint(QPainter& p, const QRectF& rect, DriveHealthLevel level, const HardwareStyle& s)
{
    QPainterPath capsule;
    capsule.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), rect.height() / 2, rect.height() / 2);
    p.setPen(QPen(s.stroke, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(capsule);
    qreal x = rect.left() + 6;
    if (level != DriveHealthLevel::notReported) {
        const QColor mark = level == DriveHealthLevel::verified ? QColor(0x30, 0xB0, 0x50)
                                                                 : s.level(level == DriveHealthLevel::warning ? 1 : 2);
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawEllipse(QPointF(x + 3, rect.center().y()), 3, 3);
        x += 10;
    }
    HardwareCardText::paint(p, QRectF(x, rect.top(), rect.right() - x, rect.height()), text(level),
                            HardwareStyle::font(HalvoraType::Style::caption),
                            level == DriveHealthLevel::notReported ? s.textTertiary : s.textSecondary);
}

// --- VolumesPanel --------------------------------------------------------------

VolumesPanel::VolumesPanel(HardwareStore& store, DriveHealthStore* drives, Ejector ejector, QWidget* parent)
    : HardwareCard("Volumes", parent), store_(store), drives_(drives), ejector_(ejector ? std::move(ejector) : &udisksEject)
{
    connect(&store_, &HardwareStore::volumesChanged, this, [this] {
        pruneEjected();
        updateGeometry();
        placeHeaderButton();
        update();
    });
    if (drives_) connect(drives_, &DriveHealthStore::drivesChanged, this, qOverload<>(&QWidget::update));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* button = new HalvoraLinkButton(localized("Find What’s Using Space…"), QUrl(),
                                         HardwareStyle::font(HalvoraType::Style::subheadline), HalvoraLinkButton::Tint::accent,
                                         this);
    connect(button, &QAbstractButton::clicked, this, &VolumesPanel::findWhatsUsingSpace);
    usingSpace_ = button;
    placeHeaderButton();
}

Expected<void, std::string> VolumesPanel::udisksEject(const std::string& path) { return UDisksEject::eject(path); }

std::optional<std::string> VolumesPanel::findAnalyser()
{
    const DesktopEntries installed = DesktopEntries::forThisUser();
    for (const char* id : analyserIDs)
        if (const DesktopEntry* entry = installed.forID(id); entry && entry->executable) return entry->executable;
    return std::nullopt;
}

void VolumesPanel::showEvent(QShowEvent* event)
{
    HardwareCard::showEvent(event);
    // Installing or removing an analyser shows the next time the panel does.
    analyser_ = findAnalyser();
    placeHeaderButton();
}

void VolumesPanel::resizeEvent(QResizeEvent* event)
{
    HardwareCard::resizeEvent(event);
    placeHeaderButton();
}

// On the title's line at the right; only while there is a volume to look into.
void VolumesPanel::placeHeaderButton()
{
    const QSize hint = usingSpace_->sizeHint();
    const QRectF title = titleRect();
    usingSpace_->setGeometry(static_cast<int>(title.right() - hint.width()),
                             static_cast<int>(std::round(title.center().y() - hint.height() / 2.0)), hint.width(),
                             hint.height());
    usingSpace_->setVisible(!visibleVolumes().empty());
}

void VolumesPanel::findWhatsUsingSpace()
{
    if (analyser_) {
        QProcess::startDetached(QString::fromStdString(*analyser_), {});
        return;
    }
    // A failure to open is not reported.
    const auto volumes = visibleVolumes();
    if (!volumes.empty()) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(volumes.front().path)));
}

void VolumesPanel::pruneEjected()
{
    std::set<std::string> listed;
    for (const VolumeInfo& v : store_.volumes()) listed.insert(v.path);
    std::erase_if(ejected_, [&](const std::string& path) { return !listed.contains(path); });
}

std::vector<VolumeInfo> VolumesPanel::visibleVolumes() const
{
    std::vector<VolumeInfo> out;
    for (const VolumeInfo& v : store_.volumes())
        if (!ejected_.contains(v.path)) out.push_back(v);
    return out;
}

bool VolumesPanel::canEject(const VolumeInfo& v) { return !v.isRoot && (v.isEjectable || v.isRemovable || !v.isInternal); }

QString VolumesPanel::detailText(const VolumeInfo& v)
{
    return localized(detailLine(v));
}

QString VolumesPanel::purgeableNote(const VolumeInfo& v)
{
    if (!v.freeWithoutPurgeableBytes || *v.freeWithoutPurgeableBytes >= v.availableBytes) return {};
    return " (" + q(VolumeFormat::bytes(v.availableBytes - *v.freeWithoutPurgeableBytes)) + " purgeable)";
}

QSize VolumesPanel::sizeHint() const
{
    const size_t n = visibleVolumes().size();
    const qreal body = n == 0 ? 40 : n * rowHeight;
    return {360, static_cast<int>(std::ceil(contentTop() + body + padding))};
}

QRectF VolumesPanel::rowRect(size_t index) const
{
    return QRectF(padding, contentTop() + index * rowHeight, width() - 2 * padding, rowHeight);
}

std::optional<QRectF> VolumesPanel::ejectButtonRect(const std::string& path) const
{
    const auto volumes = visibleVolumes();
    for (size_t i = 0; i < volumes.size(); ++i)
        if (volumes[i].path == path && canEject(volumes[i])) {
            const QRectF row = rowRect(i);
            return QRectF(row.right() - 22, row.center().y() - 11, 22, 22);
        }
    return std::nullopt;
}

std::optional<QRectF> VolumesPanel::chipRect(const VolumeInfo& v, size_t index) const
{
    if (!drives_) return std::nullopt;
    const auto health = drives_->level(v.path);
    if (!health) return std::nullopt;
    const QRectF row = rowRect(index);
    const qreal right = row.right() - (canEject(v) ? 22 + 10 : 0);
    const QSizeF chip = DriveHealthChip::size(*health);
    return QRectF(right - chip.width(), row.center().y() - chip.height() / 2, chip.width(), chip.height());
}

std::vector<PaintedElement> VolumesPanel::paintedElements() const
{
    std::vector<PaintedElement> out;
    const auto volumes = visibleVolumes();
    if (volumes.empty())
        out.push_back({contentRect().toRect(), QAccessible::StaticText, localized("Reading volumes…"), {}, {}});
    auto* self = const_cast<VolumesPanel*>(this);
    for (size_t i = 0; i < volumes.size(); ++i) {
        const VolumeInfo& v = volumes[i];
        QStringList parts{localized(v.name), detailText(v) + purgeableNote(v)};
        const auto chip = chipRect(v, i);
        if (chip) parts << DriveHealthChip::text(*drives_->level(v.path));
        out.push_back({rowRect(i).toRect(), QAccessible::StaticText, parts.join(", "), localized(v.path), {}});
        if (chip) {
            const DriveHealthLevel level = *drives_->level(v.path);
            out.push_back({chip->toRect(), QAccessible::StaticText, localizedFormat("Drive health %1", {DriveHealthChip::text(level)}),
                           DriveHealthChip::toolTip(level), {}});
        }
        if (const auto button = ejectButtonRect(v.path); button && !ejecting_.contains(v.path))
            out.push_back({button->toRect(), QAccessible::Button, localizedFormat("Eject %1", {q(v.name)}), {},
                           [self, v] { self->eject(v); }});
    }
    return out;
}

void VolumesPanel::paintContent(QPainter& p, const HardwareStyle& s)
{
    const auto volumes = visibleVolumes();
    if (volumes.empty()) {
        paintText(p, QRectF(padding, contentTop(), width() - 2 * padding, 40), localized("Reading volumes…"),
                  HardwareStyle::font(HalvoraType::Style::callout), s.textSecondary);
        return;
    }
    const QFont nameFont = HardwareStyle::systemFont(13, QFont::Medium);
    const QFont detailFont = HardwareStyle::numberFont(HalvoraType::Style::subheadline);
    for (size_t i = 0; i < volumes.size(); ++i) {
        const VolumeInfo& v = volumes[i];
        const QRectF row = rowRect(i);
        // Ring.
        const StatusLevel level = v.isRoot ? FreeSpaceStatus::level(v) : StatusLevel::normal;
        const QColor ringColor = level == StatusLevel::normal ? s.accent : s.level(static_cast<int>(level));
        const QRectF ring(row.left() + 2 + 2, row.center().y() - 13 + 2, 22, 22);
        const auto segments = v.capacitySegments();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(s.faintFill, 4));
        p.drawEllipse(ring);
        auto arc = [&](double fraction, QColor color) {
            if (fraction <= 0) return;
            p.setPen(QPen(color, 4, Qt::SolidLine, Qt::FlatCap));
            p.drawArc(ring, 90 * 16, -static_cast<int>(std::min(fraction, 1.0) * 360 * 16));
        };
        QColor light = ringColor;
        light.setAlphaF(0.35);
        arc(segments[0] + segments[1], light);
        arc(segments[0], ringColor);

        // Chip and eject on the right.
        qreal right = row.right();
        if (canEject(v)) {
            const QRectF button(right - 22, row.center().y() - 11, 22, 22);
            if (ejecting_.contains(v.path)) {
                p.setPen(QPen(s.textSecondary, 2, Qt::SolidLine, Qt::RoundCap));
                p.drawArc(button.adjusted(5, 5, -5, -5), 90 * 16, -270 * 16);
            } else {
                HalvoraSymbol::paint(p, "eject", button, 12, s.textSecondary, true);
            }
            right -= 22 + 10;
        }
        if (const auto chip = chipRect(v, i)) {
            DriveHealthChip::paint(p, *chip, *drives_->level(v.path), s);
            right = chip->left() - 8;
        }

        const qreal textLeft = row.left() + 30 + 10;
        const QRectF nameRect(textLeft, row.top() + 3, right - textLeft, 18);
        paintText(p, nameRect, localized(v.name), nameFont, s.text, Qt::AlignLeft | Qt::AlignVCenter, Qt::ElideMiddle);
        paintText(p, QRectF(textLeft, row.top() + 21, right - textLeft, 16), detailText(v), detailFont, s.textSecondary);
    }
}

void VolumesPanel::eject(const VolumeInfo& volume)
{
    if (ejecting_.contains(volume.path)) return;
    ejecting_.insert(volume.path);
    update();
    QPointer<VolumesPanel> self(this);
    std::thread([self, path = volume.path, ejector = ejector_] {
        const auto result = ejector(path);
        std::optional<std::string> message;
        if (!result) message = result.error();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, message] {
                if (!self) return;
                self->ejecting_.erase(path);
                if (message) {
                    self->ejectError_ = message;
                    self->showEjectError();
                } else {
                    self->ejected_.insert(path);
                    self->updateGeometry();
                    self->placeHeaderButton();
                }
                self->update();
            },
            Qt::QueuedConnection);
    }).detach();
}

// Shown while a failure is set; "OK", or dismissing it any other way, clears it.
void VolumesPanel::showEjectError()
{
    if (ejectAlert_) {
        ejectAlert_->disconnect(this);
        ejectAlert_->close();
    }
    // The alert belongs to the window and can outlive the panel.
    const auto dismiss = whileOwnerStands(this, [this] {
        ejectError_.reset();
        if (ejectAlert_) ejectAlert_->close();
    });
    ejectAlert_ = new ConfirmationAlert(localized("Couldn’t Eject"), localized(*ejectError_),
                                        {{localized("OK"), false, dismiss}}, window());
    ejectAlert_->setAttribute(Qt::WA_DeleteOnClose);
    connect(ejectAlert_, &QDialog::rejected, this, [this] { ejectError_.reset(); });
    ejectAlert_->open();
}

void VolumesPanel::mousePressEvent(QMouseEvent* event)
{
    for (const VolumeInfo& v : visibleVolumes())
        if (const auto button = ejectButtonRect(v.path); button && button->contains(event->position())) {
            eject(v);
            return;
        }
    HardwareCard::mousePressEvent(event);
}

bool VolumesPanel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto volumes = visibleVolumes();
        for (size_t i = 0; i < volumes.size(); ++i) {
            if (!rowRect(i).contains(help->pos())) continue;
            QString tip;
            if (const auto b = ejectButtonRect(volumes[i].path); b && b->contains(help->pos()))
                tip = localizedFormat("Eject %1", {q(volumes[i].name)});
            else if (const auto chip = chipRect(volumes[i], i); chip && chip->contains(help->pos()))
                tip = DriveHealthChip::toolTip(*drives_->level(volumes[i].path));
            else if (help->pos().y() < rowRect(i).top() + 21) tip = localized(volumes[i].path);
            else tip = localized(detailLine(volumes[i]) + purgeableNote(volumes[i]).toStdString());
            QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        QToolTip::hideText();
        return true;
    }
    return HardwareCard::event(event);
}

}  // namespace zentrol
