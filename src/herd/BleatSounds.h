#ifndef MEADOW_HERD_BLEATSOUNDS_H
#define MEADOW_HERD_BLEATSOUNDS_H

#include <SDL_mixer.h>

// The three bleats, loaded once and lent to every sheep.
class BleatSounds {
  public:
    BleatSounds();
    ~BleatSounds();

    BleatSounds(const BleatSounds &) = delete;
    BleatSounds &operator=(const BleatSounds &) = delete;

    // Plays bleat `index` (0 to 2) once on the first free mixer channel. A bleat that failed to
    // load is a null chunk, which the mixer refuses without harm; with every channel busy the
    // bleat is dropped.
    void play(int index);

    Mix_Chunk *chunks[3];  // owned; null where the file could not be loaded
};

#endif
