#include "Zentrol/App/ZentrolRouter.h"

#include <QMetaObject>
#include <QPointer>

#include <variant>

#include "Zentrol/Live/AppWindows.h"
#include "Zentrol/Live/SharedModels.h"
#include "Zentrol/Live/ZentrolNavigation.h"
#include "Zentrol/Live/TimelineModel.h"
#include "core/common/Overloaded.h"
#include "core/common/ZonedCalendar.h"
#include "zentrol/platform/LiveProcessIdentity.h"

namespace zentrol {

ZentrolRouter::ZentrolRouter(AppWindows& windows, const Clock& clock, QObject* parent)
    : QObject(parent), windows_(windows), clock_(clock)
{
}

size_t ZentrolRouter::open(const std::vector<std::string>& urls)
{
    const Date now = clock_.now();
    const std::string zone = ZonedCalendar::currentTimeZoneID();
    std::vector<ZentrolLink> links;
    for (const std::string& url : urls)
        if (auto link = ZentrolLink::parse(url, now, zone)) links.push_back(std::move(*link));
    if (links.empty()) return 0;
    const size_t count = links.size();
    QPointer<ZentrolRouter> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, links = std::move(links)] {
            if (!self) return;
            for (const ZentrolLink& link : links) self->route(link);
        },
        Qt::QueuedConnection);
    return count;
}

std::optional<TimelineZoom> ZentrolRouter::replayZoom(double ageSeconds)
{
    const double age = ageSeconds > 0 ? ageSeconds : 0;
    for (TimelineZoom zoom : EnumCases<TimelineZoom>::all)
        if (age <= seconds(zoom)) return zoom;
    return std::nullopt;
}

void ZentrolRouter::route(const ZentrolLink& link)
{
    const auto& models = SharedModels::current();
    if (!models) return;
    ZentrolNavigation& nav = *models->navigation;
    std::visit(Overloaded{
                   [&](const ZentrolLink::Open& open) {
                       if (open.pid) {
                           nav.setSection(ZentrolSection::processes);
                           // The process the pid names now, even where the
                           // inspector holds an ended one of that pid.
                           const auto live = LiveProcessIdentity::read(*open.pid);
                           nav.setSelection(open.pid, live ? live->startTime : std::nullopt);
                           nav.setShowInspector(true);
                           windows_.openWindow(AppWindows::mainID);
                       } else if (open.destination == PaletteDestination::settings) {
                           windows_.openSettings();
                       } else {
                           if (open.destination) nav.go(*open.destination);
                           windows_.openWindow(AppWindows::mainID);
                       }
                   },
                   [&](const ZentrolLink::Port& port) {
                       nav.setSection(ZentrolSection::ports);
                       nav.setPortQuery(std::to_string(port.number));
                       windows_.openWindow(AppWindows::mainID);
                   },
                   [&](const ZentrolLink::Replay& replay) {
                       nav.setSection(ZentrolSection::timeline);
                       TimelineModel& timeline = *models->timeline;
                       if (const auto zoom = replayZoom(clock_.now().timeIntervalSince(replay.date));
                           zoom && *zoom != timeline.zoom()) {
                           timeline.setZoom(*zoom);
                           timeline.reloadSeries();
                       }
                       timeline.setReplayDate(replay.date);
                       windows_.openWindow(AppWindows::mainID);
                   },
                   [&](const ZentrolLink::Palette& palette) {
                       if (showPalette) showPalette(palette.query);
                   },
               },
               link.value());
    emit routed();
}

}  // namespace zentrol
