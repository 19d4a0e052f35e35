// Stopping the program at once when its X display connection is lost.
#pragma once

namespace Kestra::Platform {

// While watched, a lost X connection (server stopped, display closed) ends the process with one
// line on standard error and a nonzero status, and runs no exit handlers: a window or GL teardown
// would wait for ever on the dead connection.
void watchForLostDisplay();
// Gives Xlib back the handler it had before.
void stopWatchingForLostDisplay();

}  // namespace Kestra::Platform
