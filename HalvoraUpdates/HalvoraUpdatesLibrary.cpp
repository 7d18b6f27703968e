// Anchors the updater library until the update wrapper lands.
namespace halvora::updates_anchor {
int linked = 1;
}
