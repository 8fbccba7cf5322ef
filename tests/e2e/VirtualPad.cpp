// Loaded into the game with LD_PRELOAD by the end-to-end tests on SDL 1.2 over SDL 2: a pad that
// the test plugs in, presses and pulls out while the game runs, as SDL 2's virtual joystick in the
// SDL 2 that the layer has loaded (the game itself knows nothing of SDL 2). The pad is an Xbox 360
// pad as Linux's xpad gives it, which SDL 2's game-controller database maps: A 0, B 1, X 2, Y 3,
// LB 4, RB 5, Back 6, Start 7, Guide 8, stick clicks 9 and 10; axes 0 to 5 with the triggers at 2
// and 5; one hat.
//
// Commands come one a line through the FIFO named by MEADOW_VIRTUAL_PAD: "attach", "press N",
// "release N", "axis N VALUE", "detach". Each is answered on standard error.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct Sdl2 {
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_JoystickAttachVirtualEx) attach;
    decltype(&SDL_JoystickDetachVirtual) detach;
    decltype(&SDL_JoystickOpen) open;
    decltype(&SDL_JoystickClose) close;
    decltype(&SDL_JoystickSetVirtualButton) setButton;
    decltype(&SDL_JoystickSetVirtualAxis) setAxis;
    decltype(&SDL_GetError) error;
};

template <typename Function>
bool find(void *library, const char *name, Function &function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) std::fprintf(stderr, "virtual pad: no %s in SDL 2\n", name);
    return function != nullptr;
}

// The SDL 2 the layer loaded, never one of our own.
bool reach(Sdl2 &sdl) {
    void *library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        std::fprintf(stderr, "virtual pad: SDL 2 is not loaded (classic SDL 1.2?)\n");
        return false;
    }
    return find(library, "SDL_InitSubSystem", sdl.initSubSystem) &&
           find(library, "SDL_JoystickAttachVirtualEx", sdl.attach) &&
           find(library, "SDL_JoystickDetachVirtual", sdl.detach) &&
           find(library, "SDL_JoystickOpen", sdl.open) &&
           find(library, "SDL_JoystickClose", sdl.close) &&
           find(library, "SDL_JoystickSetVirtualButton", sdl.setButton) &&
           find(library, "SDL_JoystickSetVirtualAxis", sdl.setAxis) &&
           find(library, "SDL_GetError", sdl.error);
}

class VirtualPad {
  public:
    void command(const char *line) {
        int number = 0, value = 0;
        bool done = false;
        if (std::strcmp(line, "attach") == 0) {
            done = attach();
        } else if (std::strcmp(line, "detach") == 0) {
            done = joystick != nullptr && sdl.detach(index) == 0;
            if (done) sdl.close(joystick);
            joystick = nullptr;
        } else if (std::sscanf(line, "press %d", &number) == 1) {
            done = joystick != nullptr && sdl.setButton(joystick, number, SDL_PRESSED) == 0;
        } else if (std::sscanf(line, "release %d", &number) == 1) {
            done = joystick != nullptr && sdl.setButton(joystick, number, SDL_RELEASED) == 0;
        } else if (std::sscanf(line, "axis %d %d", &number, &value) == 2) {
            done = joystick != nullptr &&
                   sdl.setAxis(joystick, number, static_cast<Sint16>(value)) == 0;
        }
        std::fprintf(stderr, "virtual pad: %s: %s\n", line, done ? "done" : "failed");
    }

  private:
    bool attach() {
        if (joystick != nullptr || !reach(sdl)) return false;
        // SDL 2's own hold on its joystick subsystem: the game stops and starts it at every
        // change of screen, and a virtual pad lives only as long as the subsystem does.
        if (sdl.initSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
        SDL_VirtualJoystickDesc pad;
        std::memset(&pad, 0, sizeof pad);
        pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        pad.naxes = 6;
        pad.nbuttons = 11;
        pad.nhats = 1;
        pad.vendor_id = 0x045e;   // Microsoft
        pad.product_id = 0x028e;  // Xbox 360 pad
        pad.name = "Xbox 360 Controller";
        index = sdl.attach(&pad);
        joystick = index >= 0 ? sdl.open(index) : nullptr;
        if (joystick == nullptr) {
            std::fprintf(stderr, "virtual pad: %s\n", sdl.error());
            return false;
        }
        // xpad's triggers rest at the bottom of SDL's axis.
        sdl.setAxis(joystick, 2, -32768);
        sdl.setAxis(joystick, 5, -32768);
        return true;
    }

    Sdl2 sdl = {};
    int index = -1;
    SDL_Joystick *joystick = nullptr;
};

void serve(const char *path) {
    VirtualPad pad;
    for (;;) {
        std::FILE *fifo = std::fopen(path, "r");
        if (fifo == nullptr) return;
        char line[128];
        while (std::fgets(line, sizeof line, fifo) != nullptr) {
            line[std::strcspn(line, "\n")] = '\0';
            pad.command(line);
        }
        std::fclose(fifo);
    }
}

__attribute__((constructor)) void start() {
    const char *path = std::getenv("MEADOW_VIRTUAL_PAD");
    if (path == nullptr) return;
    std::thread(serve, path).detach();
}

}  // namespace
