/*
 * Loads three bleats on construction, plays them by index and frees them on destruction.
 */
#include "BleatSounds.h"

BleatSounds::BleatSounds() {
    static const char *const files[3] = {"bleat3.wav", "bleat4.wav", "bleat5.wav"};
    // The final 1 makes the mixer close the stream.
    for (int i = 0; i < 3; ++i) chunks[i] = Mix_LoadWAV_RW(SDL_RWFromFile(files[i], "rb"), 1);
}

BleatSounds::~BleatSounds() {
    for (Mix_Chunk *chunk : chunks) {
        if (chunk != nullptr) Mix_FreeChunk(chunk);
    }
}

void BleatSounds::play(int index) {
    Mix_PlayChannel(-1, chunks[index], 0);
}
