#include "Zentrol/Inspector/InspectorSections.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "Zentrol/Common/QtText.h"
#include "Zentrol/Inspector/BrowserArgumentsLoader.h"
#include "Zentrol/Inspector/InspectorTexts.h"
#include "core/process/BrowserCatalog.h"
#include "core/process/CodeSignatureSummary.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {
namespace {


QFont numberFont(HalvoraType::Style style, std::optional<HalvoraFontWeight> weight = std::nullopt)
{
    auto spec = HalvoraType::spec(style).withTabularDigits(true);
    if (weight) spec = spec.withWeight(*weight);
    return spec.font();
}

InspectorText* number(const QString& text, HalvoraType::Style style, InspectorText::ColorFor color,
                      std::optional<HalvoraFontWeight> weight = std::nullopt)
{
    auto* label = new InspectorText(text, style, std::move(color));
    label->setFont(numberFont(style, weight));
    label->setSingleLine(Qt::ElideNone);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

}  // namespace

// --- CPU time --------------------------------------------------------------

CPUTimeSection::CPUTimeSection(const CPUTimeSplit& split, QWidget* parent)
    : InspectorSection(QStringLiteral("CPU time"), parent)
{
    const double total = split.total();
    auto* header = rowLayout(6);
    header->addWidget(number(qtText(CPUTimeSplit::shortText(total)), HalvoraType::Style::title3, InspectorStyle::text),
                      0, Qt::AlignBottom);
    header->addStretch(1);
    auto* clock = number(qtText(CPUTimeSplit::clockText(total)), HalvoraType::Style::subheadline, InspectorStyle::textTertiary);
    clock->setToolTip(QStringLiteral("As ps -o time shows it"));
    header->addWidget(clock, 0, Qt::AlignBottom);
    content()->addLayout(header);

    bar_ = new ProportionBar(6);
    bar_->setSplit(true);
    bar_->setFraction(total > 0 ? split.userFraction() : 0);
    const bool any = total > 0;
    bar_->setFillColor([any](const QWidget* w) {
        QColor c = InspectorStyle::accent(w);
        c.setAlphaF(static_cast<float>(0.75 * (any ? 1.0 : 0.3)));
        return c;
    });
    bar_->setBackColor([any](const QWidget* w) {
        QColor c = InspectorStyle::seriesColor(w, true);
        c.setAlphaF(static_cast<float>(0.6 * (any ? 1.0 : 0.3)));
        return c;
    });
    content()->addWidget(bar_);

    const auto [user, system] = InspectorTexts::cpuTimeLegend(split);
    auto* legend = rowLayout(6);
    legend->addWidget(number(qtText(user), HalvoraType::Style::subheadline, InspectorStyle::textSecondary));
    legend->addStretch(1);
    legend->addWidget(number(qtText(system), HalvoraType::Style::subheadline, InspectorStyle::textSecondary));
    content()->addLayout(legend);
    setAccessibleDescription(qtText(user + ", " + system));
}

// --- Entitlements ----------------------------------------------------------

EntitlementsSection::EntitlementsSection(const std::vector<std::string>& keys, QWidget* parent)
    : InspectorSection(QStringLiteral("Entitlements"), parent), keys_(keys)
{
    toggle_ = new InspectorButton(summary(), QStringLiteral("chevron.right"), InspectorButton::Look::link);
    toggle_->setTextStyle(HalvoraType::Style::subheadline);
    connect(toggle_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
    content()->addWidget(toggle_);
    list_ = new QWidget;
    auto* entries = columnLayout(4);
    entries->setContentsMargins(0, 4, 0, 0);
    for (const auto& info : EntitlementCatalog::describe(keys_)) {
        auto* entry = columnLayout(0);
        if (info.title) entry->addWidget(new InspectorText(qtText(*info.title), HalvoraType::Style::subheadline));
        auto* key = new InspectorText(qtText(info.key), HalvoraType::Style::monoSmall,
                                      info.title ? InspectorText::ColorFor(InspectorStyle::textTertiary)
                                                 : InspectorText::ColorFor(InspectorStyle::text));
        key->setSingleLine(Qt::ElideMiddle);
        key->setSelectable(true);
        key->setToolTip(qtText(info.key));
        entry->addWidget(key);
        entries->addLayout(entry);
    }
    list_->setLayout(entries);
    list_->hide();
    content()->addWidget(list_);
    if (keys_.empty()) hide();
}

QString EntitlementsSection::summary() const { return qtText(InspectorTexts::entitlementSummary(keys_)); }

void EntitlementsSection::setExpanded(bool expanded)
{
    expanded_ = expanded;
    list_->setVisible(expanded);
    toggle_->setSymbol(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
}

// --- Children --------------------------------------------------------------

ChildrenSection::ChildrenSection(const std::vector<ProcessRow>& children, std::function<void(int32_t)> onSelect,
                                 QWidget* parent)
    : InspectorSection(qtText(InspectorTexts::childrenTitle(children.size())), parent)
{
    content()->setSpacing(2);
    const size_t shown = std::min(children.size(), InspectorTexts::childRowLimit);
    for (size_t i = 0; i < shown; ++i) {
        const ProcessRow& child = children[i];
        auto* row = new ChildRow(qtText("↳ " + child.sample.name), qtText(ZentrolFormat::cpuPercent(child.cpuPercent) + "%"));
        row->setToolTip(qtText("PID " + std::to_string(child.sample.pid) + ": select to inspect"));
        row->setObjectName(QStringLiteral("child-%1").arg(child.sample.pid));
        connect(row, &QAbstractButton::clicked, this, [onSelect, pid = child.sample.pid] { onSelect(pid); });
        content()->addWidget(row);
        ++rows_;
    }
    if (auto more = InspectorTexts::moreText(children.size(), InspectorTexts::childRowLimit)) {
        more_ = qtText(*more);
        auto* line = new InspectorText(more_, HalvoraType::Style::footnote, InspectorStyle::textTertiary);
        content()->addWidget(line);
    }
    if (children.empty()) hide();
}

// --- Child row -------------------------------------------------------------

ChildRow::ChildRow(const QString& name, const QString& valueText, QWidget* parent)
    : QAbstractButton(parent), value_(valueText)
{
    setText(name);
    halvoraType(this, HalvoraType::Style::subheadline);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(name + QStringLiteral(", ") + valueText);
}

QSize ChildRow::sizeHint() const
{
    const QFontMetrics m(font());
    return {200, m.height() + 4};
}

void ChildRow::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void ChildRow::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

void ChildRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hovered_) {
        p.setPen(Qt::NoPen);
        p.setBrush(InspectorStyle::faintFill(this));
        p.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    const QFontMetrics m(font());
    const QFont valueFont = numberFont(HalvoraType::Style::subheadline);
    const int valueWidth = QFontMetrics(valueFont).horizontalAdvance(value_);
    const int textHeight = m.height() + 2;
    p.setFont(font());
    p.setPen(InspectorStyle::text(this));
    const int nameWidth = width() - valueWidth - 14;
    p.drawText(QRect(3, 0, nameWidth, textHeight), Qt::AlignLeft | Qt::AlignVCenter,
               m.elidedText(text(), Qt::ElideMiddle, nameWidth));
    p.setFont(valueFont);
    p.setPen(InspectorStyle::textSecondary(this));
    p.drawText(QRect(width() - valueWidth - 3, 0, valueWidth, textHeight), Qt::AlignRight | Qt::AlignVCenter, value_);
}

// --- Browser breakdown -----------------------------------------------------

namespace {

QColor roleColor(BrowserRole role, const QWidget* w)
{
    auto faded = [w](double opacity) {
        QColor c = InspectorStyle::text(w);
        c.setAlphaF(static_cast<float>(opacity));
        return c;
    };
    switch (role) {
    case BrowserRole::tabs: return InspectorStyle::seriesColor(w, false);
    case BrowserRole::extensions: return InspectorStyle::seriesColor(w, true);
    case BrowserRole::gpu: return faded(0.6);
    case BrowserRole::utility: return faded(0.4);
    case BrowserRole::browser: return faded(0.82);
    case BrowserRole::other: return faded(0.22);
    }
    return faded(0.22);
}

class StackedBar : public QWidget {
public:
    explicit StackedBar(BrowserBreakdown breakdown) : breakdown_(std::move(breakdown))
    {
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 3, 3);
        p.setClipPath(clip);
        p.fillRect(rect(), InspectorStyle::faintFill(this));
        const uint64_t total = breakdown_.totalMemoryBytes();
        std::vector<std::pair<BrowserRole, double>> visible;
        if (total > 0)
            for (const auto& slice : breakdown_.slices)
                if (slice.memoryBytes && *slice.memoryBytes > 0)
                    visible.emplace_back(slice.role, static_cast<double>(*slice.memoryBytes) / static_cast<double>(total));
        const double available = visible.empty() ? width() : std::max(0.0, width() - 2.0 * (visible.size() - 1));
        double x = 0;
        for (const auto& [role, share] : visible) {
            const double w = std::max(available * share, 2.0);
            p.fillRect(QRectF(x, 0, w, height()), roleColor(role, this));
            x += w + 2;
        }
    }

private:
    BrowserBreakdown breakdown_;
};

class SliceRow : public QAbstractButton {
public:
    explicit SliceRow(BrowserSlice slice, std::array<int, 2> columns) : slice_(std::move(slice)), columns_(columns)
    {
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setToolTip(qtText(InspectorTexts::browserSliceTooltip(slice_.processCount)));
        setAccessibleName(qtText(std::string(title(slice_.role)) + ", " + std::to_string(slice_.processCount) +
                            (slice_.processCount == 1 ? " process" : " processes") + ", CPU " +
                            ZentrolFormat::cpuPercent(slice_.cpuPercent) + " percent, memory " +
                            ZentrolFormat::bytes(slice_.memoryBytes)));
    }
    QSize sizeHint() const override { return {220, 22}; }

protected:
    void enterEvent(QEnterEvent*) override
    {
        hovered_ = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        hovered_ = false;
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hovered_) {
            p.setPen(Qt::NoPen);
            p.setBrush(InspectorStyle::faintFill(this));
            p.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(roleColor(slice_.role, this));
        p.drawRoundedRect(QRectF(2, (height() - 8) / 2.0, 8, 8), 2, 2);
        const QFont titleFont = HalvoraType::font(HalvoraType::Style::callout);
        const QFont countFont = numberFont(HalvoraType::Style::footnote);
        const QString name = qtText(std::string(title(slice_.role)));
        p.setFont(titleFont);
        p.setPen(InspectorStyle::text(this));
        const int nameWidth = QFontMetrics(titleFont).horizontalAdvance(name);
        p.drawText(QRect(18, 0, nameWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        p.setFont(countFont);
        p.setPen(InspectorStyle::textTertiary(this));
        p.drawText(QRect(18 + nameWidth + 4, 0, 40, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::number(slice_.processCount));
        const QFont cpuFont = numberFont(HalvoraType::Style::callout);
        const QFont memFont = numberFont(HalvoraType::Style::callout, HalvoraFontWeight::medium);
        p.setFont(cpuFont);
        p.setPen(InspectorStyle::text(this));
        const int memLeft = width() - columns_[1];
        p.drawText(QRect(memLeft - 8 - columns_[0], 0, columns_[0], height()), Qt::AlignRight | Qt::AlignVCenter,
                   qtText(ZentrolFormat::cpuPercent(slice_.cpuPercent) + "%"));
        p.setFont(memFont);
        p.drawText(QRect(memLeft, 0, columns_[1] - 2, height()), Qt::AlignRight | Qt::AlignVCenter,
                   qtText(ZentrolFormat::bytes(slice_.memoryBytes)));
    }

private:
    BrowserSlice slice_;
    std::array<int, 2> columns_;
    bool hovered_ = false;
};

}  // namespace

BrowserBreakdownSection::BrowserBreakdownSection(AppGroupInfo info, std::function<void(int32_t)> onSelect,
                                                 ArgumentsReader reader, QWidget* parent)
    : QWidget(parent), info_(std::move(info)), onSelect_(std::move(onSelect)), reader_(std::move(reader))
{
    if (!reader_)
        reader_ = [this](const std::vector<ProcessRow>& rows, std::function<void(PidMap<std::vector<std::string>>)> done) {
            QPointer<BrowserBreakdownSection> guard(this);
            BrowserArgumentsLoader::shared().arguments(rows, [guard, done](BrowserArgumentsCache::Arguments args) {
                if (guard) done(std::move(args));
            });
        };
    layout_ = columnLayout(0);
    setLayout(layout_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    hide();
}

void BrowserBreakdownSection::setMembers(std::vector<ProcessRow> members)
{
    members_ = std::move(members);
    const bool known = BrowserCatalog::family(info_.bundlePath).has_value();
    const bool renderer = std::any_of(members_.begin(), members_.end(), [](const ProcessRow& r) {
        return r.sample.name.ends_with("Helper (Renderer)");
    });
    if (!known && !renderer) {
        hide();
        return;
    }
    std::vector<int32_t> pids;
    for (const auto& m : members_) pids.push_back(m.sample.pid);
    if (pids != loadedPids_ && !loading_) {
        loading_ = true;
        const auto requested = pids;
        reader_(members_, [this, requested](PidMap<std::vector<std::string>> args) {
            arguments_ = std::move(args);
            loadedPids_ = requested;
            loaded_ = true;
            loading_ = false;
            rebuild();
        });
    }
    rebuild();
}

void BrowserBreakdownSection::select(BrowserRole role)
{
    if (!breakdown_) return;
    for (const auto& slice : breakdown_->slices)
        if (slice.role == role && !slice.pids.empty()) {
            const auto select = onSelect_;
            select(slice.pids.front());
            return;
        }
}

void BrowserBreakdownSection::rebuild()
{
    clearInspectorLayout(layout_);
    std::vector<std::vector<std::string>> lists;
    for (const auto& [pid, args] : arguments_) lists.push_back(args);
    const auto family = BrowserCatalog::family(info_.bundlePath, lists);
    breakdown_.reset();
    if (!family || !loaded_) {
        if (loaded_) {
            hide();
            return;
        }
        auto* section = new InspectorSection(QStringLiteral("Breakdown"));
        auto* wait = new InspectorText(QStringLiteral("Loading…"), HalvoraType::Style::callout, InspectorStyle::textSecondary);
        wait->setMinimumHeight(40);
        wait->setAlignment(Qt::AlignCenter);
        section->content()->addWidget(wait);
        layout_->addWidget(section);
        show();
        return;
    }
    breakdown_ = BrowserBreakdown::build(*family, members_, arguments_);
    auto* section = new InspectorSection(QStringLiteral("Breakdown"));
    section->content()->setSpacing(8);
    section->content()->addWidget(new StackedBar(*breakdown_));
    const QFont cpuFont = numberFont(HalvoraType::Style::callout);
    const QFont memFont = numberFont(HalvoraType::Style::callout, HalvoraFontWeight::medium);
    int cpuWidth = QFontMetrics(HalvoraType::font(HalvoraType::Style::sectionLabel)).horizontalAdvance("CPU");
    int memWidth = QFontMetrics(HalvoraType::font(HalvoraType::Style::sectionLabel)).horizontalAdvance("Memory");
    for (const auto& slice : breakdown_->slices) {
        cpuWidth = std::max(cpuWidth, QFontMetrics(cpuFont).horizontalAdvance(qtText(ZentrolFormat::cpuPercent(slice.cpuPercent) + "%")));
        memWidth = std::max(memWidth, QFontMetrics(memFont).horizontalAdvance(qtText(ZentrolFormat::bytes(slice.memoryBytes))));
    }
    cpuWidth += 4;
    memWidth += 4;
    auto* grid = columnLayout(2);
    auto* header = rowLayout(8);
    header->addStretch(1);
    auto* cpu = new InspectorText(QStringLiteral("CPU"), HalvoraType::Style::sectionLabel, InspectorStyle::textSecondary);
    cpu->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cpu->setFixedWidth(cpuWidth);
    auto* mem = new InspectorText(QStringLiteral("Memory"), HalvoraType::Style::sectionLabel, InspectorStyle::textSecondary);
    mem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    mem->setFixedWidth(memWidth);
    header->addWidget(cpu);
    header->addWidget(mem);
    header->addSpacing(2);
    grid->addLayout(header);
    for (const auto& slice : breakdown_->slices) {
        auto* row = new SliceRow(slice, {cpuWidth, memWidth});
        row->setObjectName(qtText("slice-" + std::string(rawValue(slice.role))));
        connect(row, &QAbstractButton::clicked, this, [this, pids = slice.pids] {
            if (!pids.empty()) onSelect_(pids.front());
        });
        grid->addWidget(row);
    }
    section->content()->addLayout(grid);
    if (*family == BrowserFamily::safari) {
        auto* note = new InspectorText(QStringLiteral("Safari runs extensions inside its web content processes."),
                                       HalvoraType::Style::footnote, InspectorStyle::textTertiary);
        note->setMaxLines(2);
        section->content()->addWidget(note);
    }
    layout_->addWidget(section);
    show();
}

}  // namespace zentrol
