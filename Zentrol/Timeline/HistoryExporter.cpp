#include "Zentrol/Timeline/HistoryExporter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <halvora/HalvoraButton.h>
#include <halvora/HalvoraLabel.h>
#include <halvora/HalvoraType.h>

#include "Zentrol/Live/TimelineModel.h"
#include "Zentrol/Live/TimelineRecorder.h"
#include "core/common/ZonedCalendar.h"
#include "core/history/TimelineCSV.h"

namespace zentrol {

namespace {
QString zoomLabel(TimelineZoom zoom) { return QString::fromUtf8(label(zoom).data(), qsizetype(label(zoom).size())); }
}  // namespace

HistoryExporter& HistoryExporter::shared()
{
    static HistoryExporter* exporter = new HistoryExporter;
    return *exporter;
}

HistoryExporter::HistoryExporter(QObject* parent) : QObject(parent)
{
    reveal_ = [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
}

QString HistoryExporter::panelMessage(TimelineZoom zoom)
{
    return QStringLiteral("Zentrol creates a folder with three CSV files for the last %1.").arg(zoomLabel(zoom));
}

void HistoryExporter::exportHistory(TimelineModel& timeline, QWidget* parent)
{
    if (isExporting_ || !timeline.historyRecorder()) return;
    auto* dialog = new QFileDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    dialog->setWindowTitle(panelMessage(timeline.zoom()));
    QPointer<TimelineModel> model(&timeline);
    QPointer<HistoryExporter> self(this);
    TimelineRecorder* recorder = timeline.historyRecorder();
    connect(dialog, &QFileDialog::fileSelected, this, [self, model, recorder](const QString& folder) {
        if (!self || !model || folder.isEmpty()) return;
        self->start(*recorder, model->zoom(), model->now(), folder);
    });
    dialog->open();
}

void HistoryExporter::start(TimelineRecorder& recorder, TimelineZoom zoom, Date now, const QString& folder)
{
    if (isExporting_) return;
    isExporting_ = true;
    emit exportingChanged();
    if (lastError_) {
        lastError_.reset();
        emit lastErrorChanged();
    }
    const Date lower = now + -seconds(zoom);
    const std::string name = TimelineCSV::folderName(now, ZonedCalendar::currentTimeZoneID());
    const QString target = QDir(folder).filePath(QString::fromStdString(name));
    const std::string path = target.toStdString();
    recorder.query([lower, now, path](TimelineStore& store) { return writeFiles(store, lower, now, path); }, this,
                   [this, target](std::optional<std::string> error) { finish(std::move(error), target); });
}

std::optional<std::string> HistoryExporter::writeFiles(const TimelineStore& store, Date lower, Date upper,
                                                       const std::string& folder)
{
    auto written = TimelineCSV::writeFiles(store.exportData(lower, upper), folder, ZonedCalendar::currentTimeZoneID());
    if (!written) return written.error().message();
    return std::nullopt;
}

void HistoryExporter::finish(std::optional<std::string> error, const QString& folder)
{
    isExporting_ = false;
    emit exportingChanged();
    std::optional<QString> text;
    if (error) text = QString::fromStdString(*error);
    if (text != lastError_) {
        lastError_ = text;
        emit lastErrorChanged();
    }
    if (!error && reveal_) reveal_(folder);
}

HistoryExportMenuAction::HistoryExportMenuAction(TimelineModel& timeline, QObject* parent)
    : QAction(QStringLiteral("Export History as CSV…"), parent), timeline_(timeline)
{
    connect(this, &QAction::triggered, this, [this] {
        HistoryExporter::shared().exportHistory(timeline_, qobject_cast<QWidget*>(this->parent()));
    });
    connect(&timeline_, &TimelineModel::enabledChanged, this, &HistoryExportMenuAction::refresh);
    connect(&HistoryExporter::shared(), &HistoryExporter::exportingChanged, this, &HistoryExportMenuAction::refresh);
    refresh();
}

void HistoryExportMenuAction::refresh()
{
    setEnabled(timeline_.historyRecorder() && timeline_.isEnabled() && !HistoryExporter::shared().isExporting());
}

HistoryExportButton::HistoryExportButton(TimelineModel& timeline, QWidget* parent)
    : QWidget(parent), timeline_(timeline)
{
    // Drawn with the kit so it sits in a settings card like its neighbours.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new HalvoraLabel(QStringLiteral("Export"), HalvoraType::font(HalvoraType::Style::body),
                                      HalvoraLabel::Tone::primary, this));
    detail_ = new HalvoraLabel(QString(), HalvoraType::font(HalvoraType::Style::footnote),
                               HalvoraLabel::Tone::secondary, this);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    busy_ = new HalvoraLabel(QStringLiteral("Exporting…"), HalvoraType::font(HalvoraType::Style::footnote),
                             HalvoraLabel::Tone::secondary, this);
    row->addWidget(busy_, 0, Qt::AlignVCenter);
    row->addSpacing(8);
    button_ = new HalvoraButton(QStringLiteral("Export as CSV…"), HalvoraButton::Kind::quiet, this);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QAbstractButton::clicked, this,
            [this] { HistoryExporter::shared().exportHistory(timeline_, window()); });
    connect(&timeline_, &TimelineModel::zoomChanged, this, &HistoryExportButton::refresh);
    connect(&HistoryExporter::shared(), &HistoryExporter::exportingChanged, this, &HistoryExportButton::refresh);
    connect(&HistoryExporter::shared(), &HistoryExporter::lastErrorChanged, this, &HistoryExportButton::refresh);
    refresh();
}

QString HistoryExportButton::detailText() const
{
    if (const auto& error = HistoryExporter::shared().lastError()) return *error;
    return QStringLiteral("The last %1, as set on the timeline").arg(zoomLabel(timeline_.zoom()));
}

void HistoryExportButton::refresh()
{
    const bool exporting = HistoryExporter::shared().isExporting();
    detail_->setText(detailText());
    busy_->setVisible(exporting);
    button_->setEnabled(timeline_.historyRecorder() && !exporting);
}

}  // namespace zentrol
