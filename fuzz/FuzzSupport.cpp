/*
 * Setup that the fuzz targets share across inputs: the screen and folder are made at first use and
 * then kept, while environment failures abort.
 */
#include "FuzzSupport.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "PictureLoader.h"
#include "Startup.h"

// Links in place of the game's FailLoad.cpp. A refusal must still name its reason.
void failLoad(const char *file, const char *reason) {
    if (file == nullptr || *file == '\0' || reason == nullptr || *reason == '\0') std::abort();
    throw LoadRefused{};
}

void startHeadlessScreen() {
    // The display surface itself marks the setup as done.
    if (SDL_GetVideoSurface() != nullptr) return;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!startup::startSdl(SDL_INIT_VIDEO) || startup::setVideoMode() == nullptr) {
        std::fprintf(stderr, "no headless screen: %s\n", SDL_GetError());
        std::abort();
    }
}

const std::string &scratchFolder() {
    static const std::string folder = [] {
        // mkdtemp overwrites the X's in place, so this must be a writable array.
        char pattern[] = "/tmp/meadow-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        return std::string(pattern);
    }();
    return folder;
}

void writeFile(const std::string &path, const std::uint8_t *data, std::size_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    // With size 0 nothing is written, and "wb" has already left the file empty.
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);
}
