#pragma once

namespace zentrol::app {

// Ctrl-C and SIGTERM end the event loop normally instead of killing the app,
// so everything it changed outside itself is put back on the way out.
void quitOnTerminationSignals();

}  // namespace zentrol::app
