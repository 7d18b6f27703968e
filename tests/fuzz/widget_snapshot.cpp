// The widget's snapshot file, which any program of the user can write: what
// decodes encodes, decodes again equal and encodes to the same bytes.
#include "core/widget/WidgetSnapshotFile.h"
#include "tests/fuzz/FuzzCheck.h"

using namespace zentrol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto snapshot = WidgetSnapshotFile::decode(fuzz::text(data, size));
    if (!snapshot) return 0;
    FUZZ_CHECK(snapshot->version <= ZentrolWidgetSnapshot::currentVersion);
    const auto encoded = WidgetSnapshotFile::encode(*snapshot);
    if (!encoded) return 0;  // a number the file cannot hold
    const auto again = WidgetSnapshotFile::decode(*encoded);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *snapshot);
    FUZZ_CHECK(WidgetSnapshotFile::encode(*again) == encoded);
    return 0;
}
