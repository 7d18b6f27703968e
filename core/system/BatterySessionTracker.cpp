#include "core/system/BatterySessionTracker.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/common/Numeric.h"

namespace zentrol {
namespace {

using Json = nlohmann::ordered_json;

int64_t clampedPercent(int64_t percent) { return std::clamp<int64_t>(percent, 0, 100); }

// A finite number, or nothing.
std::optional<double> number(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// A whole number (a whole-valued float too), kept within 0…100 so the
// differences below never overflow.
std::optional<int64_t> percent(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    std::optional<int64_t> whole;
    if (it->is_number_integer() && !it->is_number_unsigned()) whole = it->get<int64_t>();
    else if (it->is_number_unsigned()) whole = Numeric::exactInt64(static_cast<double>(it->get<uint64_t>()));
    else if (const double v = it->get<double>(); std::isfinite(v) && v == std::trunc(v)) whole = Numeric::exactInt64(v);
    if (!whole) return std::nullopt;
    return clampedPercent(*whole);
}

std::optional<Date> timestamp(const Json& object, const char* key)
{
    const auto v = number(object, key);
    if (!v) return std::nullopt;
    return Date::fromTimeIntervalSinceReferenceDate(*v);
}

Json jsonTimestamp(Date date) { return date.timeIntervalSinceReferenceDate(); }

std::optional<BatterySession> decodeSession(const Json& j)
{
    if (!j.is_object()) return std::nullopt;
    const auto start = timestamp(j, "start");
    const auto end = timestamp(j, "end");
    const auto startPercent = percent(j, "startPercent");
    const auto endPercent = percent(j, "endPercent");
    const auto awake = number(j, "awakeSeconds");
    if (!start || !end || !startPercent || !endPercent || !awake) return std::nullopt;
    return BatterySession{*start, *end, *startPercent, *endPercent, *awake};
}

std::optional<BatterySessionTracker::Current> decodeCurrent(const Json& j)
{
    if (!j.is_object()) return std::nullopt;
    const auto start = timestamp(j, "start");
    const auto startPercent = percent(j, "startPercent");
    const auto lastDate = timestamp(j, "lastDate");
    const auto lastPercent = percent(j, "lastPercent");
    const auto awake = number(j, "awakeSeconds");
    if (!start || !startPercent || !lastDate || !lastPercent || !awake) return std::nullopt;
    return BatterySessionTracker::Current{*start, *startPercent, *lastDate, *lastPercent, *awake};
}

}  // namespace

int64_t BatterySession::percentUsed() const { return std::max<int64_t>(startPercent - endPercent, 0); }

std::optional<double> BatterySession::percentPerHour() const
{
    const int64_t drop = startPercent - endPercent;
    if (!(awakeSeconds > 0) || drop <= 0) return std::nullopt;
    return static_cast<double>(drop) / (awakeSeconds / 3600);
}

BatterySessionTracker::BatterySessionTracker(std::vector<BatterySession> sessions, std::optional<Current> current)
    : sessions_(std::move(sessions)), current_(std::move(current))
{
}

bool BatterySessionTracker::record(const BatterySample& sample)
{
    if (sample.onAdapter) {
        if (!current_) return false;
        const Current c = *current_;
        current_.reset();
        if (c.awakeSeconds < minimumAwakeSeconds || c.startPercent - c.lastPercent < minimumDropPercent) return false;
        sessions_.push_back({c.start, c.lastDate, c.startPercent, c.lastPercent, c.awakeSeconds});
        if (static_cast<int64_t>(sessions_.size()) > maximumSessions)
            sessions_.erase(sessions_.begin(), sessions_.end() - maximumSessions);
        return true;
    }

    const int64_t percent = clampedPercent(sample.percent);
    if (!current_) {
        current_ = Current{sample.date, percent, sample.date, percent, 0};
        return false;
    }
    const double gap = sample.date - current_->lastDate;
    if (gap > 0 && gap <= awakeGapLimit) current_->awakeSeconds += gap;
    if (gap >= 0) {
        current_->lastDate = sample.date;
        current_->lastPercent = percent;
    }
    return false;
}

std::optional<BatterySession> BatterySessionTracker::lastSession() const
{
    if (sessions_.empty()) return std::nullopt;
    return sessions_.back();
}

std::optional<double> BatterySessionTracker::currentAwakeSeconds() const
{
    if (!current_) return std::nullopt;
    return current_->awakeSeconds;
}

std::optional<double> BatterySessionTracker::typicalHours100To20() const
{
    const size_t first = sessions_.size() > 10 ? sessions_.size() - 10 : 0;
    int64_t totalDrop = 0;
    double totalHours = 0;
    bool any = false;
    for (size_t i = first; i < sessions_.size(); ++i) {
        const BatterySession& s = sessions_[i];
        const int64_t drop = s.startPercent - s.endPercent;
        if (!(s.awakeSeconds > 0) || drop <= 0) continue;
        any = true;
        totalDrop += drop;
        totalHours += s.awakeSeconds / 3600;
    }
    if (!any || totalDrop <= 0 || !(totalHours > 0)) return std::nullopt;
    return 80 / (static_cast<double>(totalDrop) / totalHours);
}

std::optional<std::string> BatterySessionTracker::encoded() const
{
    // JSON has no infinity or NaN; refuse rather than write null.
    const auto finite = [](Date date) { return std::isfinite(date.timeIntervalSince1970()); };
    for (const BatterySession& s : sessions_)
        if (!finite(s.start) || !finite(s.end) || !std::isfinite(s.awakeSeconds)) return std::nullopt;
    if (current_ && (!finite(current_->start) || !finite(current_->lastDate) || !std::isfinite(current_->awakeSeconds)))
        return std::nullopt;

    Json sessions = Json::array();
    for (const BatterySession& s : sessions_) {
        sessions.push_back(Json{{"start", jsonTimestamp(s.start)},
                                {"end", jsonTimestamp(s.end)},
                                {"startPercent", s.startPercent},
                                {"endPercent", s.endPercent},
                                {"awakeSeconds", s.awakeSeconds}});
    }
    Json root{{"sessions", std::move(sessions)}};
    if (current_) {
        root["current"] = Json{{"start", jsonTimestamp(current_->start)},
                               {"startPercent", current_->startPercent},
                               {"lastDate", jsonTimestamp(current_->lastDate)},
                               {"lastPercent", current_->lastPercent},
                               {"awakeSeconds", current_->awakeSeconds}};
    }
    return root.dump();
}

std::optional<BatterySessionTracker> BatterySessionTracker::decoded(const std::optional<std::string>& bytes)
{
    if (!bytes) return std::nullopt;
    const Json root = Json::parse(*bytes, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    const auto list = root.find("sessions");
    if (list == root.end() || !list->is_array()) return std::nullopt;
    std::vector<BatterySession> sessions;
    sessions.reserve(list->size());
    for (const Json& item : *list) {
        auto session = decodeSession(item);
        if (!session) return std::nullopt;
        sessions.push_back(*session);
    }
    // Keep the invariant even for a list written by hand.
    if (static_cast<int64_t>(sessions.size()) > maximumSessions)
        sessions.erase(sessions.begin(), sessions.end() - maximumSessions);
    std::optional<Current> current;
    if (const auto c = root.find("current"); c != root.end() && !c->is_null()) {
        current = decodeCurrent(*c);
        if (!current) return std::nullopt;
    }
    return BatterySessionTracker(std::move(sessions), current);
}

}  // namespace zentrol
