#ifndef MEADOW_PLATFORM_DESKTOP_XSERVEREND_H
#define MEADOW_PLATFORM_DESKTOP_XSERVEREND_H

// The game ends with its X server. When the connection breaks (the player logs out, the session
// ends, the server dies) the game writes one line on standard error and ends at once with
// xServerGoneStatus, on either SDL 1.2. Left to Xlib, which calls exit, the game would run
// SDL_Quit from atexit: classic SDL 1.2 ends, but SDL 2 beneath the layer waits on the lost
// connection for ever, at a full core.
//
// Installs the game's handler for a broken X connection, once the window is there. Without Xlib
// in the process (the console on an SDL that loads none) there is nothing to install.
void endWithXServer();

// The exit status, as Xlib's own handler gives.
constexpr int xServerGoneStatus = 1;

#endif
