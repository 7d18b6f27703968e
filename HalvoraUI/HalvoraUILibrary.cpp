// Anchors the UI kit library until its first component lands.
namespace halvora::ui_anchor {
int linked = 1;
}
