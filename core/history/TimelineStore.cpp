#include "core/history/TimelineStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "core/common/AtomicFile.h"
#include "core/common/StoredDamage.h"
#include "core/common/ZentrolPaths.h"
#include "core/history/TimelineCodec.h"
#include "core/history/TimelineDownsampler.h"

namespace zentrol {
namespace {

template <class Record>
void sortByDate(std::vector<Record>& records)
{
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.date < b.date; });
}

// A span that is not a number of seconds gives no extra reach.
double reach(float span, double floor)
{
    const double s = std::isfinite(span) ? 1.5 * static_cast<double>(span) : 0.0;
    return std::max(s, floor);
}

template <class Record>
std::optional<Record> nearest(const std::vector<Record>& records, Date date, double floor)
{
    if (records.empty()) return std::nullopt;
    const auto it =
        std::partition_point(records.begin(), records.end(), [&](const Record& r) { return r.date < date; });
    const Record* best = nullptr;
    if (it != records.begin()) best = &*(it - 1);
    if (it != records.end() && (!best || std::fabs(it->date - date) < std::fabs(best->date - date))) best = &*it;
    if (std::fabs(best->date - date) <= reach(best->span, floor)) return *best;
    return std::nullopt;
}

Date alignedBoundary(Date now, double age, double interval)
{
    const double boundary = now.timeIntervalSince1970() - age;
    if (std::isfinite(interval) && interval > 0)
        return Date::fromTimeIntervalSince1970(std::floor(boundary / interval) * interval);
    return Date::fromTimeIntervalSince1970(boundary);
}

// Replaces the records dated before `boundary` by their roll-up when any of
// them is shorter than the interval.
template <class Record, class Rollup>
void rollUpPrefix(std::vector<Record>& records, Date boundary, double interval, Rollup rollup)
{
    const auto end =
        std::partition_point(records.begin(), records.end(), [&](const Record& r) { return r.date < boundary; });
    if (end == records.begin()) return;
    const float length = storedFloat(interval);
    if (std::none_of(records.begin(), end, [&](const Record& r) { return r.span < length; })) return;
    std::vector<Record> prefix(std::make_move_iterator(records.begin()), std::make_move_iterator(end));
    std::vector<Record> rolled = rollup(prefix, interval);
    records.erase(records.begin(), end);
    records.insert(records.begin(), std::make_move_iterator(rolled.begin()), std::make_move_iterator(rolled.end()));
}

}  // namespace

TimelineStore::TimelineStore(TimelinePolicy policy, std::optional<std::string> filePath, const Clock& clock)
    : policy(policy), filePath_(std::move(filePath)), clock_(clock)
{
}

std::string TimelineStore::asideName(const std::string& path, int attempt)
{
    return AtomicFile::asideName(path, attempt);
}

TimelineStore::Reading TimelineStore::reading(const TimelineCodec::Reader& reader)
{
    if (!reader.hasValidHeader()) return reader.isTornCreation() ? Reading::sound : Reading::unreadable;
    return reader.validLength() == reader.length() ? Reading::sound : Reading::partly;
}

bool TimelineStore::keepUnreadable(bool partly, std::string_view reason)
{
    const std::string& path = *filePath_;
    auto kept = partly ? AtomicFile::keepCopyAside(path) : AtomicFile::keepAside(path);
    constexpr std::string_view what = "history";
    if (!kept) {
        damage_ = StoredDamage::left(what, path, "recording nothing until it is moved", false, reason);
        return false;
    }
    damage_ = partly ? StoredDamage::partlyKept(what, "using the part it could read", *kept)
                     : StoredDamage::kept(what, "recording a new one", *kept, reason);
    return true;
}

void TimelineStore::load()
{
    samples_.clear();
    offenderSnapshots_.clear();
    fileReady_ = false;
    if (!filePath_) return;
    AtomicFile::removeStaleTemporaries(*filePath_);
    // Decoded as it is read, in pieces: the file's bytes are never held whole.
    TimelineCodec::Reader reader(
        {[this](TimelineSample&& s) { samples_.push_back(s); },
         [this](TimelineOffenderSnapshot&& s) { offenderSnapshots_.push_back(std::move(s)); }});
    const auto read = AtomicFile::readStoredInPieces(*filePath_, maxFileBytes,
                                                     [&](std::string_view piece) { return reader.add(piece); });
    if (!read) {
        samples_.clear();
        offenderSnapshots_.clear();
        // No permission, a folder or a link to nothing in its place, or far
        // more than a history holds: kept for the user, and a fresh file is
        // started at the next append.
        if (read.error().code != ENOENT) keepUnreadable(false, StoredDamage::reason(read.error()));
        return;
    }
    const Reading state = reading(reader);
    if (!reader.hasValidHeader()) {
        // Appending behind foreign bytes would make every later record
        // unreadable too; keep the file for whoever wants it and start over.
        if (state == Reading::unreadable) keepUnreadable(false);
        return;
    }
    sortByDate(samples_);
    sortByDate(offenderSnapshots_);
    if (state == Reading::partly) {
        // The records it could read stay; the whole file is kept beside it
        // first, so the bytes after them are not lost by the repair.
        if (keepUnreadable(true)) rewrite();
    } else {
        fileReady_ = true;
    }
}

void TimelineStore::append(const TimelineSample& sample)
{
    if (!samples_.empty() && sample.date < samples_.back().date)
        samples_.insert(samples_.begin() + static_cast<std::ptrdiff_t>(TimelineSample::firstIndex(samples_, sample.date)),
                        sample);
    else
        samples_.push_back(sample);
    appendRecord(TimelineCodec::encodeSample(sample));
}

void TimelineStore::append(const TimelineOffenderSnapshot& snapshot)
{
    if (snapshot.offenders.empty()) return;
    offenderSnapshots_.push_back(snapshot);
    const size_t n = offenderSnapshots_.size();
    if (n > 1 && offenderSnapshots_[n - 2].date > snapshot.date) sortByDate(offenderSnapshots_);
    appendRecord(TimelineCodec::encodeOffenders(snapshot));
}

bool TimelineStore::fileExists() const
{
    // A link to nothing is there too: read, kept aside, never written over.
    struct stat st{};
    return ::lstat(filePath_->c_str(), &st) == 0;
}

bool TimelineStore::noteWrite(const Expected<void, FileError>& written)
{
    if (written) saveFailure_.reset();
    else saveFailure_ = written.error();
    return written.hasValue();
}

std::optional<std::string> TimelineStore::notSaved() const
{
    if (!saveFailure_) return std::nullopt;
    return StoredDamage::notSaved("history", *saveFailure_, "What it records now is kept until Zentrol quits.");
}

bool TimelineStore::prepareFile()
{
    const std::string& path = *filePath_;
    if (!fileExists()) {
        if (!noteWrite(AtomicFile::createDirectories(ZentrolPaths::folderOf(path)))) return false;
        if (!noteWrite(AtomicFile::write(path, TimelineCodec::magic))) return false;
        return fileReady_ = true;
    }
    // Only where its sound part ends, read in pieces.
    TimelineCodec::Reader reader;
    const auto read = AtomicFile::readStoredInPieces(path, maxFileBytes,
                                                     [&](std::string_view piece) { return reader.add(piece); });
    if (!read) {
        if (read.error().code == ENOENT || !keepUnreadable(false, StoredDamage::reason(read.error()))) return false;
        if (!noteWrite(AtomicFile::write(path, TimelineCodec::magic))) return false;
        return fileReady_ = true;
    }
    const uint64_t valid = reader.validLength();
    if (valid == 0) {
        if (!reader.isTornCreation() && !keepUnreadable(false)) return false;
        if (!noteWrite(AtomicFile::write(path, TimelineCodec::magic))) return false;
    } else if (valid < reader.length()) {
        // Records behind a torn one would be misframed; the bytes cut off are kept.
        if (!keepUnreadable(true) || ::truncate(path.c_str(), static_cast<off_t>(valid)) != 0) return false;
    }
    return fileReady_ = true;
}

void TimelineStore::appendRecord(std::string_view bytes)
{
    if (!filePath_) return;
    // Records that could not be written are in memory only: the file is
    // written whole once it can be, so none is missing from it.
    if (saveFailure_) {
        if (prepareFile()) rewrite();
        return;
    }
    // A file removed behind our back must come back with its magic.
    if ((!fileReady_ || !fileExists()) && !prepareFile()) return;
    // A failed append is cut back off the file, which stays a sound prefix;
    // the record reaches the file with the next rewrite.
    if (!noteWrite(AtomicFile::append(*filePath_, bytes))) fileReady_ = false;
}

void TimelineStore::rewrite()
{
    if (!filePath_) return;
    std::string contents;
    contents.reserve(static_cast<size_t>(estimatedBytes()));
    contents.append(TimelineCodec::magic);
    for (const TimelineSample& s : samples_) TimelineCodec::appendSample(contents, s);
    for (const TimelineOffenderSnapshot& s : offenderSnapshots_) TimelineCodec::appendOffenders(contents, s);
    fileReady_ = false;
    // Without its folder the file stays as it was; the next rewrite tries again.
    if (!noteWrite(AtomicFile::createDirectories(ZentrolPaths::folderOf(*filePath_)))) return;
    // The file keeps its mode through the rewrite.
    if (noteWrite(AtomicFile::write(*filePath_, contents, AtomicFile::modeOf(*filePath_).value_or(0644))))
        fileReady_ = true;
}

void TimelineStore::erase()
{
    samples_.clear();
    offenderSnapshots_.clear();
    fileReady_ = false;
    if (!filePath_) return;
    ::unlink(filePath_->c_str());
    // What was set aside of earlier files goes with the history it held.
    AtomicFile::removeAsideCopies(*filePath_);
}

int64_t TimelineStore::estimatedBytes() const
{
    int64_t total = static_cast<int64_t>(TimelineCodec::magic.size() + TimelineCodec::sampleRecordSize * samples_.size());
    for (const TimelineOffenderSnapshot& s : offenderSnapshots_)
        total += static_cast<int64_t>(TimelineCodec::offendersRecordSize(s));
    return total;
}

int64_t TimelineStore::fileBytes() const
{
    if (!filePath_) return estimatedBytes();
    struct stat st {};
    if (::lstat(filePath_->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<int64_t>(st.st_size);
}

std::optional<Date> TimelineStore::earliest() const
{
    std::optional<Date> result;
    if (!samples_.empty()) result = samples_.front().date;
    if (!offenderSnapshots_.empty() && (!result || offenderSnapshots_.front().date < *result))
        result = offenderSnapshots_.front().date;
    return result;
}

std::optional<Date> TimelineStore::latest() const
{
    std::optional<Date> result;
    if (!samples_.empty()) result = samples_.back().date;
    if (!offenderSnapshots_.empty() && (!result || offenderSnapshots_.back().date > *result))
        result = offenderSnapshots_.back().date;
    return result;
}

std::vector<TimelineSample> TimelineStore::series(TimelineZoom zoom, Date now) const
{
    return TimelineDownsampler::series(samples_, now + -seconds(zoom), now, bucketCount(zoom));
}

std::optional<TimelineSample> TimelineStore::sample(Date near) const
{
    return nearest(samples_, near, 30);
}

std::optional<TimelineOffenderSnapshot> TimelineStore::offenderSnapshot(Date near) const
{
    return nearest(offenderSnapshots_, near, 90);
}

TimelineMoment TimelineStore::moment(Date at) const
{
    return TimelineMoment{at, sample(at), offenderSnapshot(at)};
}

TimelineExportData TimelineStore::exportData(Date lower, Date upper) const
{
    TimelineExportData data{lower, upper, {}, {}};
    for (size_t i = TimelineSample::firstIndex(samples_, lower); i < samples_.size() && samples_[i].date <= upper; ++i)
        data.samples.push_back(samples_[i]);
    for (const TimelineOffenderSnapshot& s : offenderSnapshots_)
        if (s.date >= lower && s.date <= upper) data.offenders.push_back(s);
    return data;
}

Date TimelineStore::trustedNow(Date now)
{
    const uint64_t continuous = clock_.continuousNs();
    Date trusted = now;
    if (trustedAnchor_) {
        const double elapsed = static_cast<double>(continuous - anchorContinuousNs_) / 1e9;
        const Date limit = *trustedAnchor_ + (elapsed + clockSlack);
        if (trusted > limit) trusted = limit;
    }
    trustedAnchor_ = trusted;
    anchorContinuousNs_ = continuous;
    return trusted;
}

bool TimelineStore::compact(Date now)
{
    const size_t sampleCount = samples_.size();
    const size_t snapshotCount = offenderSnapshots_.size();
    // Ages count from the trusted date; the future limit from the date given,
    // so neither reading of a jumped clock removes more than the other would.
    const Date ageNow = trustedNow(now);

    const Date cutoff = ageNow + -policy.retention;
    const Date future = now + futureLimit;
    auto outside = [&](const auto& r) { return r.date < cutoff || r.date > future; };
    std::erase_if(samples_, outside);
    std::erase_if(offenderSnapshots_, outside);

    const auto rollSamples = [](const std::vector<TimelineSample>& s, double interval) {
        return TimelineDownsampler::downsample(s, interval);
    };
    const auto rollSnapshots = [](const std::vector<TimelineOffenderSnapshot>& s, double interval) {
        return TimelineDownsampler::downsampleOffenders(s, compactionOffenderPlaces, interval);
    };
    rollUpPrefix(samples_, alignedBoundary(ageNow, policy.rawWindow, policy.rollupInterval), policy.rollupInterval,
                 rollSamples);
    rollUpPrefix(offenderSnapshots_,
                 alignedBoundary(ageNow, policy.offenderRawWindow, policy.offenderRollupInterval),
                 policy.offenderRollupInterval, rollSnapshots);
    rollUpPrefix(samples_, alignedBoundary(ageNow, policy.archiveAge, policy.archiveInterval), policy.archiveInterval,
                 rollSamples);
    rollUpPrefix(offenderSnapshots_,
                 alignedBoundary(ageNow, policy.archiveAge, policy.offenderArchiveInterval),
                 policy.offenderArchiveInterval, rollSnapshots);

    int64_t bytes = estimatedBytes();
    while (bytes > policy.maxBytes && (!samples_.empty() || !offenderSnapshots_.empty())) {
        const size_t dropSamples = samples_.empty() ? 0 : std::max<size_t>(1, samples_.size() / 10);
        const size_t dropSnapshots =
            offenderSnapshots_.empty() ? 0 : std::min(offenderSnapshots_.size(), std::max<size_t>(1, offenderSnapshots_.size() / 10));
        bytes -= static_cast<int64_t>(dropSamples * TimelineCodec::sampleRecordSize);
        for (size_t i = 0; i < dropSnapshots; ++i)
            bytes -= static_cast<int64_t>(TimelineCodec::offendersRecordSize(offenderSnapshots_[i]));
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(dropSamples));
        offenderSnapshots_.erase(offenderSnapshots_.begin(),
                                 offenderSnapshots_.begin() + static_cast<std::ptrdiff_t>(dropSnapshots));
    }

    if (samples_.size() == sampleCount && offenderSnapshots_.size() == snapshotCount) return false;
    rewrite();
    return true;
}

}  // namespace zentrol
