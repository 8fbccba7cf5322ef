#include "CompatLayer.h"

#include <SDL.h>
#include <dlfcn.h>

bool onLayer() {
    constexpr Uint8 firstLayerPatch = 50;
    const SDL_version *linked = SDL_Linked_Version();
    return linked != nullptr && linked->patch >= firstLayerPatch;
}

void *sdl2Function(const char *name) {
    void *library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) return nullptr;
    void *function = dlsym(library, name);
    // Only this reference goes: the layer keeps SDL 2 loaded until the process ends.
    dlclose(library);
    return function;
}
