#pragma once

#include <QObject>
#include <QString>

#include <vector>

namespace zentrol {

// What Zentrol has to tell about stored data it could not read or write: one
// sentence per file or stored value, naming it, where it was kept and what is
// used in its place. Each is said once: posted once per launch, shown until
// the user dismisses it or it is withdrawn. One per process; GUI thread only
// (other threads post to it queued).
class StoredDataNotices : public QObject {
    Q_OBJECT
public:
    struct Notice {
        QString subject;   // which file or value, so one is never said twice
        QString sentence;
        friend bool operator==(const Notice&, const Notice&) = default;
    };

    static StoredDataNotices& shared();
    // The subject of the sentence saying the settings could not be saved.
    static constexpr const char* settingsNotSaved = "com.halvora.zentrol.plist not saved";
    // The subject of the sentence saying the settings file could not be read.
    static constexpr const char* settingsFile = "com.halvora.zentrol.plist";

    // A second notice of the same subject replaces the first one's sentence.
    void post(const QString& subject, const QString& sentence);
    // Shown and not yet dismissed, in the order posted.
    const std::vector<Notice>& notices() const { return shown_; }
    // Every notice of this launch, dismissed ones too.
    const std::vector<Notice>& posted() const { return posted_; }
    void dismissAll();
    // What a notice said is no longer so (a write that failed has worked):
    // it goes, and the same subject posted again is a new notice.
    void withdraw(const QString& subject);
    // A new launch of the app object starts with nothing said.
    void reset();

signals:
    void changed();
    // A notice that was not said before.
    void noticePosted(const QString& subject, const QString& sentence);

private:
    StoredDataNotices();

    std::vector<Notice> shown_;
    std::vector<Notice> posted_;
};

}  // namespace zentrol
