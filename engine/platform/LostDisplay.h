// Stopping the program at once when its X display connection is lost.
#pragma once

namespace Kestra::Platform {

// While watched, a lost X connection (server stopped, display closed) ends the process with the
// line on standard error and status 1, and runs no exit handlers: a window or GL teardown would
// wait for ever on the dead connection. The line is kept, not copied. Xlib reports the loss when
// it next talks to the server; a driver that talks to it on its own (Mesa's GLX) may crash on
// the dead connection first, so a crash (SIGSEGV, SIGBUS) while the connection is gone ends the
// process the same way, and any other crash goes on as it would have.
void watchForLostDisplay(const char* line = "Lost the connection to the display: the game stops\n");
// Gives Xlib and the crash signals back the handlers they had before.
void stopWatchingForLostDisplay();
// Whether the process holds a connection to an X server that has gone away. Safe in a signal
// handler.
bool lostXConnection();

}  // namespace Kestra::Platform
