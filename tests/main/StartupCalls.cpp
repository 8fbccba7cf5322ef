// Stand-ins for the calls that open the console's devices and for SDL_Quit, which closes them at
// exit: each passes on to SDL's own and, when MEADOW_CALL_LOG names a file, first appends a line
// with its name and arguments there, such as "Mix_OpenAudio(22050, 0x8010, 2, 128)". Calls from
// SDL's own threads are not written.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "GameThread.h"
#include "RealFunction.h"

namespace {

__attribute__((format(printf, 1, 2))) void logCall(const char *format, ...) {
    const char *path = std::getenv("MEADOW_CALL_LOG");
    if (path == nullptr || !onGameThread()) return;
    std::FILE *log = std::fopen(path, "a");
    if (log == nullptr) return;
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(log, format, arguments);
    va_end(arguments);
    std::fputc('\n', log);
    std::fclose(log);
}

}  // namespace

extern "C" int SDL_Init(Uint32 flags) {
    static const auto real = realFunction<decltype(&SDL_Init)>("SDL_Init");
    logCall("SDL_Init(%#x)", static_cast<unsigned>(flags));
    return real(flags);
}

extern "C" int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunkSize) {
    static const auto real = realFunction<decltype(&Mix_OpenAudio)>("Mix_OpenAudio");
    logCall("Mix_OpenAudio(%d, %#x, %d, %d)", frequency, static_cast<unsigned>(format), channels,
            chunkSize);
    return real(frequency, format, channels, chunkSize);
}

extern "C" int SDL_JoystickEventState(int state) {
    static const auto real =
        realFunction<decltype(&SDL_JoystickEventState)>("SDL_JoystickEventState");
    logCall("SDL_JoystickEventState(%d)", state);
    return real(state);
}

extern "C" SDL_Joystick *SDL_JoystickOpen(int index) {
    static const auto real = realFunction<decltype(&SDL_JoystickOpen)>("SDL_JoystickOpen");
    logCall("SDL_JoystickOpen(%d)", index);
    return real(index);
}

extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int bitsPerPixel, Uint32 flags) {
    static const auto real = realFunction<decltype(&SDL_SetVideoMode)>("SDL_SetVideoMode");
    logCall("SDL_SetVideoMode(%d, %d, %d, %#x)", width, height, bitsPerPixel,
            static_cast<unsigned>(flags));
    return real(width, height, bitsPerPixel, flags);
}

extern "C" int SDL_ShowCursor(int toggle) {
    static const auto real = realFunction<decltype(&SDL_ShowCursor)>("SDL_ShowCursor");
    logCall("SDL_ShowCursor(%d)", toggle);
    return real(toggle);
}

// Registered with atexit by the game's start-up, so the line shows that it was.
extern "C" void SDL_Quit(void) {
    static const auto real = realFunction<decltype(&SDL_Quit)>("SDL_Quit");
    logCall("SDL_Quit()");
    real();
}
