#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/AtomicFile.h"
#include "core/common/Clock.h"
#include "core/history/TimelineCodec.h"
#include "core/history/TimelineExportData.h"
#include "core/history/TimelineMoment.h"
#include "core/history/TimelineOffender.h"
#include "core/history/TimelinePolicy.h"
#include "core/history/TimelineSample.h"
#include "core/history/TimelineZoom.h"

namespace zentrol {

// The recorded history in memory, both lists sorted by date, mirrored in the
// history file: each new record is appended, and the file is rewritten whole
// only after a repair or a compaction that changed it. Not synchronised: one
// queue at a time. File errors are absorbed; the history in memory stays right.
//
// Clock rule: the store trusts a date handed to compaction only as far as
// real time (the continuous clock, which counts sleep) has passed since the
// last one, so a wall clock set forward cannot age real history out.
class TimelineStore {
public:
    // How far ahead of real time a date may run before it counts as a jump.
    static constexpr double clockSlack = 300;
    static constexpr double futureLimit = 86400;
    static constexpr size_t compactionOffenderPlaces = 12;
    // The most a history file holds: twice what compaction keeps at the
    // longest retention, so the records of the hour between two
    // compactions fit with room to spare. A larger file is no history of
    // this app's, and is never read.
    static constexpr uint64_t maxFileBytes =
        2 * static_cast<uint64_t>(TimelinePolicy::standard(TimelineRetention::quarter).maxBytes);

    // Without a file path the store keeps its history in memory only.
    TimelineStore(TimelinePolicy policy, std::optional<std::string> filePath,
                  const Clock& clock = SystemClock::shared());
    TimelineStore(const TimelineStore&) = delete;
    TimelineStore& operator=(const TimelineStore&) = delete;

    TimelinePolicy policy;

    const std::vector<TimelineSample>& samples() const { return samples_; }
    const std::vector<TimelineOffenderSnapshot>& offenderSnapshots() const { return offenderSnapshots_; }
    const std::optional<std::string>& filePath() const { return filePath_; }

    // Replaces the contents with what the file holds and repairs a torn tail.
    // A file that is not a history file is moved aside, kept, and a fresh one
    // is started at the next append.
    void load();
    void append(const TimelineSample& sample);
    // A snapshot without offenders is ignored.
    void append(const TimelineOffenderSnapshot& snapshot);
    // Applies the policy; true when the file was rewritten.
    bool compact(Date now);
    void rewrite();
    void appendRecord(std::string_view bytes);
    // Empties the history and deletes its file, and the copies set aside of
    // files it could not read: what the user clears.
    void erase();

    // The exact size of a file holding the current contents.
    int64_t estimatedBytes() const;
    // What the history file holds now, in bytes (0 while there is none); a
    // store kept without a file, the size its contents would take.
    int64_t fileBytes() const;
    std::optional<Date> earliest() const;
    std::optional<Date> latest() const;

    std::vector<TimelineSample> series(TimelineZoom zoom, Date now) const;
    // The nearest record, if it lies within 1.5 spans (at least 30 s for a
    // sample, 90 s for a snapshot) of the date.
    std::optional<TimelineSample> sample(Date near) const;
    std::optional<TimelineOffenderSnapshot> offenderSnapshot(Date near) const;
    TimelineMoment moment(Date at) const;
    // Records dated within [lower, upper], both included.
    TimelineExportData exportData(Date lower, Date upper) const;

    // `now` as far as the continuous clock vouches for it (see the clock rule).
    Date trustedNow(Date now);

    // How much of a history file could be read: all of it (or a file torn
    // while it was being created), its records up to some point, or nothing.
    enum class Reading { sound, partly, unreadable };
    static Reading reading(const TimelineCodec::Reader& reader);

    // The sentence for a history file that could not be read in full and
    // where it was kept; none while every byte was read.
    const std::optional<std::string>& damage() const { return damage_; }
    // While the file lacks records that could not be written (a full or
    // read-only disk, no permission): the sentence that says why. The next
    // write that can go through writes the whole history.
    std::optional<std::string> notSaved() const;

    // Where a file that is not a history file is moved: "timeline.zntl.unreadable",
    // then "-2", "-3", … so an earlier one is never overwritten.
    static std::string asideName(const std::string& path, int attempt);

private:
    bool prepareFile();
    // Keeps the file beside itself (a copy when `partly`, so the readable
    // records can be written back) and notes the sentence; false when it
    // could not be kept, and then nothing may write over it.
    bool keepUnreadable(bool partly, std::string_view reason = {});
    bool fileExists() const;
    // Notes how a write went; true when it went through.
    bool noteWrite(const Expected<void, FileError>& written);

    std::vector<TimelineSample> samples_;
    std::vector<TimelineOffenderSnapshot> offenderSnapshots_;
    std::optional<std::string> filePath_;
    const Clock& clock_;
    // The file starts with the magic and ends on a record boundary, so records
    // can be appended. Dropped after a failure, a rewrite attempt or an erase.
    bool fileReady_ = false;
    std::optional<Date> trustedAnchor_;
    std::optional<std::string> damage_;
    std::optional<FileError> saveFailure_;
    uint64_t anchorContinuousNs_ = 0;
};

}  // namespace zentrol
