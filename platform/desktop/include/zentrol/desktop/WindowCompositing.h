#pragma once

namespace zentrol {

// Whether the desktop blends see-through windows with what lies under them.
// A Wayland desktop always does; on X11 only while a compositing manager
// holds the screen's _NET_WM_CM_S selection. Without one a see-through
// window's clear parts show black, so a floating window draws opaque instead.
bool desktopBlendsWindows();

}  // namespace zentrol
