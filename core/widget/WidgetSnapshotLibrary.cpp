// Anchors the widget-snapshot library so it links even before its first model lands.
namespace zentrol::widget_snapshot_anchor {
int linked = 1;
}
