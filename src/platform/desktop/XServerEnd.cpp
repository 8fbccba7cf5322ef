#include "XServerEnd.h"

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

// Xlib's handler for a broken connection, which must not return: Xlib would then exit. Nor does
// it exit, which would run SDL_Quit against the server that is gone; nothing of the game is left
// to save, and the system takes back the sound device and the pads.
int xServerGone(Display *display) {
    // One line, in one write: standard error is unbuffered.
    std::fprintf(stderr,
                 "meadow: the display %s went away (its X server ended or dropped the game)\n",
                 DisplayString(display));
    _exit(xServerGoneStatus);
}

}  // namespace

void endWithXServer() {
    // A write to the lost server would otherwise end the game by SIGPIPE before Xlib sees the
    // broken connection and calls the handler; ignored, the write fails and Xlib calls it.
    std::signal(SIGPIPE, SIG_IGN);
    // The Xlib that SDL loaded (classic SDL 1.2 links it, SDL 2 beneath the layer too), never
    // loaded here; its handler is the process's, for SDL's display whichever SDL opened it.
    void *xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    using SetHandler = XIOErrorHandler (*)(XIOErrorHandler);
    const auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setHandler != nullptr) setHandler(xServerGone);
    // Only this reference goes: SDL keeps Xlib loaded.
    dlclose(xlib);
}
