#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "halvora/HalvoraEnvironment.h"

namespace zentrol {

class SettingsStore;

// A top-level window that draws as the active one although it never takes
// focus, so views in it look as they do in a focused window.
class SnapshotWindow : public QWidget {
    Q_OBJECT
public:
    explicit SnapshotWindow(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void keepActiveLook();
};

// Screenshots of an app's views without a person at the screen. Driven by
// launch arguments (read again at every call):
//   -HalvoraSnapshots DIR          the output folder
//   -HalvoraSnapshotsOnly a,b*     render only these names ("*" ends a prefix)
//   -HalvoraSnapshotsActive YES    bring the app forward and make each window key
// HALVORA_SNAPSHOT_DEBUG in the environment adds one line per file on stderr.
// Main thread only; every failure is silent and only makes `render` false.
namespace HalvoraSnapshot {

// Makes a fresh view for each file; the render owns it.
using ViewFactory = std::function<QWidget*()>;

// Where the settings come from: the app's settings (its launch-argument
// layer) when given, else the process's own arguments.
void useSettings(SettingsStore* settings);

// True when the arguments hold exactly "-HalvoraSnapshots": what an app checks
// to skip start-up work that must not run while screenshots are taken.
bool isRequested(const QStringList& arguments);

std::optional<QString> requestedDirectory();
std::optional<QStringList> onlyFilter();
// Whether a file name (with or without "-light"/"-dark") is wanted.
bool wants(const QString& name);

// NAME-light.png and NAME-dark.png, each after 0.6 s of settling.
void renderBoth(const ViewFactory& view, QSize size, const QString& name, const QString& directory,
                const std::optional<QString>& title = std::nullopt);
// NAME.png in the theme `themeID` (the "system" theme for an unknown one),
// dark when the theme has no light palette; the app's theme is put back after.
void renderThemed(const ViewFactory& view, QSize size, const QString& name, const QString& themeID,
                  const QString& directory, const std::optional<QString>& title = std::nullopt);
// Renders into an offscreen window and writes `file`; true when written.
bool render(const ViewFactory& view, QSize size, const QString& file, HalvoraColorScheme scheme,
            const std::optional<QString>& title, double settleSeconds);

// Ends the app.
void finish();

// One view an app offers for screenshots.
struct View {
    QString name;
    QSize size;
    std::optional<QString> title;
    ViewFactory make;
};
// With -HalvoraSnapshots given: every listed view, light and dark, into the
// folder; answers how many files were written. Without it: nothing, -1.
int renderRequested(const std::vector<View>& views);

}  // namespace HalvoraSnapshot

}  // namespace zentrol
