#include "Layer.h"

#include <SDL.h>

#ifndef __EMSCRIPTEN__
#include <dlfcn.h>
#endif

bool onLayer() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    constexpr Uint8 firstLayerPatch = 50;
    const SDL_version *linked = SDL_Linked_Version();
    return linked != nullptr && linked->patch >= firstLayerPatch;
#endif
}

void *sdl2Function(const char *name) {
#ifdef __EMSCRIPTEN__
    (void)name;
    return nullptr;
#else
    void *library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    void *function = dlsym(library, name);
    // Only this reference goes: the layer keeps SDL 2 loaded until the process ends.
    dlclose(library);
    return function;
#endif
}
