// The drives behind the volumes, and the once-only failing-drive notice.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>

#include "Zentrol/Hardware/DriveHealthStore.h"
#include "platform/sim/InMemorySettingsStore.h"

namespace zentrol {
namespace {

const Date t0 = Date::fromTimeIntervalSince1970(1'750'000'000);

PlistValue::Dictionary volumeOn(const char* identifier, std::vector<std::string> stores, bool isVirtual = false)
{
    PlistValue::Dictionary d;
    d["DeviceIdentifier"] = PlistValue::string(identifier);
    d["VirtualOrPhysical"] = PlistValue::string(isVirtual ? "Virtual" : "Physical");
    if (!stores.empty()) {
        PlistValue::Array array;
        for (auto& s : stores) {
            PlistValue::Dictionary store;
            store["APFSPhysicalStore"] = PlistValue::string(s);
            array.push_back(PlistValue::dictionary(store));
        }
        d["APFSPhysicalStores"] = PlistValue::array(array);
    }
    return d;
}

PlistValue::Dictionary disk(const char* identifier, const char* model, const char* status, const char* serial = nullptr)
{
    PlistValue::Dictionary d;
    d["DeviceIdentifier"] = PlistValue::string(identifier);
    d["MediaName"] = PlistValue::string(model);
    d["SMARTStatus"] = PlistValue::string(status);
    d["Internal"] = PlistValue::boolean(true);
    if (serial) d["SerialNumber"] = PlistValue::string(serial);
    return d;
}

struct Rig {
    InMemorySettingsStore settings;
    std::map<std::string, PlistValue::Dictionary> answers;
    std::vector<std::string> asked;
    std::vector<DriveHealthStore::Notice> posted;
    Date now = t0;
    DriveHealthStore store{[this](const std::string& argument) -> std::optional<PlistValue::Dictionary> {
                               asked.push_back(argument);
                               const auto it = answers.find(argument);
                               if (it == answers.end()) return std::nullopt;
                               return it->second;
                           },
                           settings,
                           [this](const DriveHealthStore::Notice& notice) { posted.push_back(notice); },
                           [this] { return now; }};

    void read(std::vector<std::string> paths)
    {
        store.apply(DriveHealthStore::read(paths, [this](const std::string& a) -> std::optional<PlistValue::Dictionary> {
                        asked.push_back(a);
                        const auto it = answers.find(a);
                        if (it == answers.end()) return std::nullopt;
                        return it->second;
                    }),
                    paths);
    }
    std::vector<std::string> notified() const
    {
        std::vector<std::string> out;
        if (const auto v = settings.object(DriveHealthStore::notifiedKey))
            for (const auto& e : *v->asArray()) out.push_back(*e.asString());
        return out;
    }
};

TEST(DriveHealthStore, TwoVolumesOnOneDiskListTheDriveOnceAndAVirtualVolumeIsNotReported)
{
    Rig rig;
    rig.answers["/"] = volumeOn("nvme0n1p2", {"nvme0n1p2"});
    rig.answers["/home"] = volumeOn("nvme0n1p3", {"nvme0n1p3"});
    rig.answers["/mnt/ram"] = volumeOn("zram0", {}, true);
    rig.answers["nvme0n1"] = disk("nvme0n1", "Samsung SSD 980", "Verified");
    rig.read({"/", "/home", "/mnt/ram"});

    EXPECT_EQ(rig.store.drives().size(), 1u);
    EXPECT_EQ(std::count(rig.asked.begin(), rig.asked.end(), "nvme0n1"), 1) << "a shared disk is asked about once";
    EXPECT_EQ(rig.store.volumeDisks().at("/"), std::vector<std::string>{"nvme0n1"});
    EXPECT_EQ(rig.store.volumeDisks().at("/home"), std::vector<std::string>{"nvme0n1"});
    EXPECT_EQ(rig.store.level("/"), DriveHealthLevel::verified);
    EXPECT_EQ(rig.store.level("/mnt/ram"), DriveHealthLevel::notReported);
    EXPECT_FALSE(rig.store.level("/never-read"));
}

TEST(DriveHealthStore, AFailingDriveIsRecordedAsItsNoticeGoesOutAndAnnouncedOnce)
{
    Rig rig;
    rig.answers["/"] = volumeOn("sda1", {"sda1"});
    rig.answers["sda"] = disk("sda", "  ", "Failing", "S3YJNX0K");
    rig.read({"/"});
    ASSERT_EQ(rig.posted.size(), 1u);
    EXPECT_EQ(rig.posted[0].title, "Internal Drive Is Failing");
    EXPECT_EQ(rig.posted[0].body, "S.M.A.R.T. reports the drive is failing. Back up your data now.");
    EXPECT_EQ(rig.posted[0].identifier, "zentrol.drive.sda");
    EXPECT_EQ(rig.notified(), std::vector<std::string>{"  |sda"}) << "the raw model, \"|\" and the disk";

    rig.read({"/"});
    EXPECT_EQ(rig.posted.size(), 1u) << "announced once";

    // Another model and identifier pair is another drive, whatever its serial number.
    rig.answers["/"] = volumeOn("sdb1", {"sdb1"});
    rig.answers["sdb"] = disk("sdb", "Backup Disk", "Failing", "S3YJNX0K");
    rig.read({"/"});
    ASSERT_EQ(rig.posted.size(), 2u);
    EXPECT_EQ(rig.posted[1].title, "Backup Disk Is Failing");
    EXPECT_EQ(rig.notified(), (std::vector<std::string>{"  |sda", "Backup Disk|sdb"}));
}

TEST(DriveHealthStore, TheRefreshGateDropsOverlapsAndWaitsTenMinutesForTheSamePaths)
{
    Rig rig;
    rig.answers["/"] = volumeOn("sda1", {"sda1"});
    rig.answers["sda"] = disk("sda", "Disk", "Verified");
    const std::vector<VolumeInfo> root = {VolumeInfo("/", "/", "", 0, 0, std::nullopt, true, true, false, false, true)};
    const auto refresh = [&](const std::vector<VolumeInfo>& volumes, bool force) {
        bool finished = false;
        rig.store.refresh(volumes, force, [&] { finished = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    };
    refresh(root, false);
    EXPECT_EQ(rig.asked.size(), 2u);
    rig.now = t0 + 599;
    refresh(root, false);
    EXPECT_EQ(rig.asked.size(), 2u) << "599 s later with the same paths: nothing";
    rig.now = t0 + 600;
    refresh(root, false);
    EXPECT_EQ(rig.asked.size(), 4u);
    refresh({}, false);
    EXPECT_TRUE(rig.store.drives().empty()) << "another list of paths reads at once";
}

}  // namespace
}  // namespace zentrol
