// Anchors the desktop adapters library until its first adapter lands.
namespace zentrol::desktop_anchor {
int linked = 1;
}
