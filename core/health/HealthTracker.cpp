#include "core/health/HealthTracker.h"

#include <algorithm>

#include "core/common/Utf8.h"
#include "core/system/DisplayUnits.h"
#include "core/system/ZentrolFormat.h"

namespace zentrol {

const HealthDiagnosis& HealthTracker::update(const HealthSnapshot& snapshot)
{
    const Date d = snapshot.date;
    if (lastDate_ && (d - *lastDate_ > gapSeconds || d < *lastDate_)) {
        history_ = HealthHistory();
        shownGoneSince_.reset();
    }
    lastDate_ = d;

    HealthConditionSet present;
    HealthConditionSet ready;
    for (HealthCondition condition : allHealthConditions) {
        if (!level(condition, snapshot)) {
            history_.conditionSince.erase(condition);
            history_.focusSince.erase(condition);
            continue;
        }
        present.insert(condition);
        const Date since = history_.conditionSince.try_emplace(condition, d).first->second;
        if (d - since >= settleSeconds) ready.insert(condition);

        const auto app = focusApp(condition, snapshot);
        if (!app) {
            history_.focusSince.erase(condition);
            continue;
        }
        const auto mark = history_.focusSince.find(condition);
        if (mark == history_.focusSince.end() || mark->second.name != app->name)
            history_.focusSince.insert_or_assign(condition, HealthHistory::FocusMark{app->name, d});
    }

    if (!ready.empty()) {
        shownGoneSince_.reset();
        diagnosis_ = HealthPhrasing::diagnose(snapshot, history_.focusSince, ready);
        return diagnosis_;
    }
    if (!diagnosis_.condition) {
        shownGoneSince_.reset();
        diagnosis_ = HealthDiagnosis::calm();
        return diagnosis_;
    }
    const HealthCondition shown = *diagnosis_.condition;
    if (present.count(shown)) {
        // Back after a short break, or its count restarted after a gap: keep
        // it, with the new figures.
        diagnosis_ = HealthPhrasing::diagnose(snapshot, history_.focusSince, {shown});
        return diagnosis_;
    }
    if (!shownGoneSince_) shownGoneSince_ = d;
    if (d - *shownGoneSince_ < settleSeconds) return diagnosis_;
    shownGoneSince_.reset();
    diagnosis_ = HealthDiagnosis::calm();
    return diagnosis_;
}

bool AnnouncementThrottle::shouldAnnounce(const std::string& sentence, Date date)
{
    if (lastSentence && *lastSentence == sentence) return false;
    if (lastDate && date - *lastDate < spacingSeconds && !(date < *lastDate)) return false;
    lastSentence = sentence;
    lastDate = date;
    return true;
}

std::string HealthReport::text(const std::string& title, const std::string& subtitle, const std::vector<Line>& lines,
                               const std::vector<HealthApp>& apps)
{
    const auto width = [](const std::string& s) { return Utf8::decode(s).size(); };
    size_t labelWidth = 0;
    for (const Line& line : lines) labelWidth = std::max(labelWidth, width(line.label));

    std::string out = title + "\n" + subtitle + "\n\n";
    for (const Line& line : lines)
        out += line.label + std::string(labelWidth - width(line.label), ' ') + "  " + line.value + "\n";
    if (!apps.empty()) {
        out += "\nTop apps\n";
        const DisplayUnits units = DisplayUnits::current();
        for (size_t i = 0; i < apps.size(); ++i) {
            const HealthApp& app = apps[i];
            std::vector<std::string> details;
            if (app.cpuPercent) details.push_back("CPU " + units.cpuText(app.cpuPercent) + "%");
            if (app.memoryBytes) details.push_back("Memory " + ZentrolFormat::bytes(app.memoryBytes));
            out += std::to_string(i + 1) + ". " + app.name;
            for (size_t k = 0; k < details.size(); ++k) out += (k == 0 ? " — " : ", ") + details[k];
            out += "\n";
        }
    }
    return out;
}

}  // namespace zentrol
